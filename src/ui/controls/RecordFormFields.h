#pragma once

// The fields the record forms (athlete, judge, team) are made of.

#include <QString>
#include <QStringList>

class QLineEdit;

namespace plyx {
class Database;
}

namespace plyx::ui {

class AutocompleteField;

// A plain line edit with its object name and text.
QLineEdit* makeEdit(const QString& name, const QString& text);
// A field that suggests `options` while typing.
AutocompleteField* makeSuggestingEdit(const QString& name, const QString& text, const QStringList& options);
// The registry's spellings of one field; a failed read only costs the suggestions.
QStringList readSpellings(const Database& registry, QStringList (*read)(const Database&));

} // namespace plyx::ui
