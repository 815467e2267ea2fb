#pragma once

class QGroupBox;

// Gives a group box's caption the width its text needs. The style sizes the caption from
// the text's ink, which for full-width characters (Ｉ, Ｏ, １) is narrower than their advance,
// and cuts the last characters off. A caption of several lines (separated by '\n') gets
// the height of all of them, with the frame and the contents below.
void KeepCaptionInFull(QGroupBox *group);
