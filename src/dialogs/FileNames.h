#pragma once
#include <QString>
#include <optional>

class QWidget;

// The name chosen with extension (".csv"): its extension replaced by it, or it appended when
// there is none; an extension that already is this one, in any case, stays as chosen, and so
// does the whole name when extension is empty.
QString WithExtension(const QString &name, const QString &extension);

// The name a save writes for the name the user chose: WithExtension(chosen, extension). When
// that is another name and a file of it is there, the user is asked first whether to replace
// it (the file dialog asked only about the chosen name); nothing when the answer is no.
std::optional<QString> NameToSave(QWidget *owner, const QString &chosen, const QString &extension);
