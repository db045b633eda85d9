/*
 * Offers the competition's days in a combo box and hands the picked ISO date to a callback.
 * setValue builds the wanted list, fills the box when it differs from what is shown, then selects
 * the stored date; a pick by the user travels back through the activated signal to m_onChange.
 * Without any competition day the box gives way to a hint, and the stored date is not touched.
 */
#include "ui/screens/discipline/StartDayField.h"

#include "core/dates.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace plyx::ui {

StartDayField::StartDayField(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_select = new QComboBox(this);
    m_select->setObjectName(QStringLiteral("startDaySelect"));
    m_select->setMinimumWidth(190);
    column->addWidget(m_select);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("startDayHint"));
    m_hint->setProperty("plyxRole", QStringLiteral("muted"));
    m_hint->setWordWrap(true);
    m_hint->hide();
    column->addWidget(m_hint);
    setFocusProxy(m_select);

    connect(m_select, &QComboBox::activated, this, [this](int index) {
        if (m_filling || !m_onChange)
            return;
        m_onChange(m_select->itemData(index).toString());
    });
}

void StartDayField::setValue(const QString& stored, const QString& competitionStart, const QString& competitionEnd)
{
    const QStringList days = competitionDays(competitionStart, competitionEnd);
    if (days.isEmpty()) {
        m_hint->setText(missingDatesHint(competitionStart, competitionEnd));
        m_hint->show();
        m_select->hide();
        return;
    }
    m_hint->hide();
    m_select->show();

    QList<std::pair<QString, QString>> items{{QStringLiteral("— выберите день —"), QString()}};
    // The stray date goes right under the placeholder: with three competition days and a stray
    // date the box has five items.
    if (!stored.isEmpty() && !days.contains(stored))
        items.append({formatDayWithWeekday(stored) + QStringLiteral(" — вне дат соревнования"), stored});
    for (const QString& day : days)
        items.append({formatDayWithWeekday(day), day});

    // Clearing the box drops its current item, so an equal list is left alone and a refresh does
    // not disturb the box.
    bool same = m_select->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = m_select->itemText(i) == items[i].first && m_select->itemData(i).toString() == items[i].second;
    m_filling = true;
    if (!same) {
        m_select->clear();
        for (const auto& [text, date] : items)
            m_select->addItem(text, date);
    }
    const int index = m_select->findData(stored);
    if (index >= 0 && index != m_select->currentIndex())
        m_select->setCurrentIndex(index);
    m_filling = false;
}

} // namespace plyx::ui
