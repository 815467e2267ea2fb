#pragma once
#include <QString>

class QWidget;

// The name a save writes for the name chosen: its extension replaced by extension (".csv"),
// or extension appended when it has none; an extension that already is this one, in any
// case, stays as chosen.
QString WithExtension(const QString &name, const QString &extension);

// Whether a save may write name, which the save made from the name the user chose: yes when
// it is that name (the file dialog asked before replacing it) or no such file is there;
// otherwise the user is asked whether to replace it.
bool MayReplaceUnchosen(QWidget *owner, const QString &chosen, const QString &name);
