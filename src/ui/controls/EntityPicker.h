#pragma once

#include "ui/controls/SuggestionPopup.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace plyx::ui {

// A search box that finds an existing record or creates a new one; it never
// holds a selection of its own. The query is the text without surrounding
// blanks. For a non-empty query the entries are the caller's search results
// (searched on every keystroke) followed, when a create callback is set, by
// the create entry (the create label of the query, by default
// "+ Создать «{текст}»"); an empty query has none. Choosing a result calls
// the pick callback with that record, choosing the create entry the create
// callback with the query; either way the box is then emptied, the list
// hidden and the highlight moved back to the first entry.
//
//   picker->setSource(
//       [&](const QString& q) { return searchAthletes(db, q, 8); },   // std::vector<Athlete> or QList
//       [](const Athlete& a) { return SuggestionItem(fullName(a), a.birthDate); },
//       [&](const Athlete& a) { addMember(a.id); });
class EntityPicker : public SuggestionInput {
    Q_OBJECT
public:
    explicit EntityPicker(QWidget* parent = nullptr);

    // `search(query)` returns a container of records; `render(record)` gives
    // the entry (a SuggestionItem or a QString); `pick(record)` receives the
    // chosen one. Callers limit their searches (8 entries).
    template <typename Search, typename Render, typename Pick>
    void setSource(Search search, Render render, Pick pick);

    // Without it there is no create entry.
    void setOnCreate(std::function<void(const QString& query)> onCreate);
    // The create entry's text for a query.
    void setCreateLabel(std::function<QString(const QString& query)> createLabel);

    QString query() const { return text().trimmed(); }
    static QString defaultCreateLabel(const QString& query);

protected:
    QList<SuggestionItem> computeEntries() const override;
    void takeEntry(int index) override;

private:
    std::function<QList<SuggestionItem>(const QString&)> m_searchAndRender;
    std::function<void(int)> m_pickAt;
    std::function<void(const QString&)> m_onCreate;
    std::function<QString(const QString&)> m_createLabel;
    mutable int m_resultCount = 0;
};

template <typename Search, typename Render, typename Pick>
void EntityPicker::setSource(Search search, Render render, Pick pick)
{
    using Records = std::decay_t<std::invoke_result_t<Search&, const QString&>>;
    // The records behind the entries last shown, so a choice picks the very
    // record that was drawn.
    auto last = std::make_shared<Records>();
    m_searchAndRender = [search = std::move(search), render = std::move(render), last](const QString& query) mutable {
        *last = search(query);
        QList<SuggestionItem> items;
        for (const auto& record : *last)
            items.append(SuggestionItem(render(record)));
        return items;
    };
    m_pickAt = [pick = std::move(pick), last](int index) mutable {
        if (index < 0 || static_cast<std::size_t>(index) >= static_cast<std::size_t>(std::size(*last)))
            return;
        auto record = *std::next(std::begin(*last), index); // a copy: the callback may search again
        pick(record);
    };
    refreshEntries();
}

} // namespace plyx::ui
