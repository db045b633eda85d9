/*
 * Offers matching options while the user types, on top of the list handling in SuggestionInput.
 * The entries are worked out from the current text and the stored options, and the text itself is
 * the value.
 */
#include "ui/controls/AutocompleteField.h"

#include "core/text.h"

namespace plyx::ui {

AutocompleteField::AutocompleteField(QWidget* parent)
    : SuggestionInput(parent)
{
    connect(this, &QLineEdit::textEdited, this, &AutocompleteField::valueEdited);
}

void AutocompleteField::setValue(const QString& value)
{
    if (value == text())
        return;
    // setText does not emit textEdited, so a value set by the caller is not reported back as
    // valueEdited.
    setText(value);
    if (isListShown())
        refreshEntries();
}

void AutocompleteField::setOptions(const QStringList& options)
{
    if (options == m_options)
        return;
    m_options = options;
    if (hasFocus())
        refreshEntries();
}

QStringList AutocompleteField::suggestionsFor(const QString& text, const QStringList& options)
{
    const QString key = searchKey(text);
    QStringList found;
    for (const QString& option : options) {
        // An empty key matches each option, so an empty field offers the first 8.
        if (key.isEmpty() || searchKey(option).contains(key)) {
            found.append(option);
            if (found.size() == kMaxSuggestions)
                break;
        }
    }
    return found;
}

QList<SuggestionItem> AutocompleteField::computeEntries() const
{
    QList<SuggestionItem> entries;
    for (const QString& option : suggestionsFor(text(), m_options))
        entries.append(SuggestionItem(option));
    return entries;
}

bool AutocompleteField::shouldShow(const QList<SuggestionItem>& entries) const
{
    if (entries.isEmpty())
        return false;
    return !(entries.size() == 1 && searchKey(entries.first().text) == searchKey(text()));
}

void AutocompleteField::takeEntry(int index)
{
    const QString chosen = entries().value(index).text;
    setText(chosen);
    hideList();
    resetHighlight();
    // Emitted by hand, since setText above does not trigger the textEdited connection.
    emit valueEdited(chosen);
}

} // namespace plyx::ui
