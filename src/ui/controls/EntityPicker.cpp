#include "ui/controls/EntityPicker.h"

#include <QPointer>

namespace plyx::ui {

EntityPicker::EntityPicker(QWidget* parent)
    : SuggestionInput(parent)
{
}

void EntityPicker::setOnCreate(std::function<void(const QString& query)> onCreate)
{
    m_onCreate = std::move(onCreate);
    refreshEntries();
}

void EntityPicker::setCreateLabel(std::function<QString(const QString& query)> createLabel)
{
    m_createLabel = std::move(createLabel);
    refreshEntries();
}

QString EntityPicker::defaultCreateLabel(const QString& query)
{
    return QStringLiteral("+ Создать «%1»").arg(query);
}

QList<SuggestionItem> EntityPicker::computeEntries() const
{
    const QString q = query();
    m_resultCount = 0;
    if (q.isEmpty())
        return {};
    QList<SuggestionItem> entries;
    if (m_searchAndRender) {
        entries = m_searchAndRender(q);
        m_resultCount = static_cast<int>(entries.size());
    }
    if (m_onCreate) {
        const QString label = m_createLabel ? m_createLabel(q) : defaultCreateLabel(q);
        entries.append(SuggestionItem(label, {}, true));
    }
    return entries;
}

void EntityPicker::takeEntry(int index)
{
    const QString q = query();
    const bool isResult = index < m_resultCount;
    QPointer<EntityPicker> self(this);
    // Emptied first: a callback that opens a dialog or refreshes the screen
    // must not find the old query still in the box.
    clear();
    hideList();
    resetHighlight();
    // Copies: a callback may replace the picker's source.
    if (isResult) {
        if (const auto pickAt = m_pickAt)
            pickAt(index);
    } else if (const auto onCreate = m_onCreate) {
        onCreate(q);
    }
    if (self)
        self->m_resultCount = 0;
}

} // namespace plyx::ui
