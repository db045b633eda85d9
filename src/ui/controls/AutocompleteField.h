#pragma once

#include "ui/controls/SuggestionPopup.h"

#include <QStringList>

namespace plyx::ui {

// A free-text field with suggestions: whatever is typed is the value,
// whether or not it matches an option. The suggestions are the options
// whose search key contains the search key of the text (all of them for an
// empty key), in the options' order, at most 8. The list is hidden when the
// only suggestion equals the text by search key. Taking a suggestion sets
// the text to it and reports it as an edit.
class AutocompleteField : public SuggestionInput {
    Q_OBJECT
public:
    static constexpr int kMaxSuggestions = 8;

    explicit AutocompleteField(QWidget* parent = nullptr);

    // The caller's value; the text follows it unless it is already the text.
    void setValue(const QString& value);
    QString value() const { return text(); }
    void setOptions(const QStringList& options);
    const QStringList& options() const { return m_options; }

    // The suggestions for a text among the options.
    static QStringList suggestionsFor(const QString& text, const QStringList& options);

signals:
    // The user changed the value, by typing or by taking a suggestion.
    void valueEdited(const QString& value);

protected:
    QList<SuggestionItem> computeEntries() const override;
    bool shouldShow(const QList<SuggestionItem>& entries) const override;
    void takeEntry(int index) override;

private:
    QStringList m_options;
};

} // namespace plyx::ui
