#pragma once

// The day a category starts a discipline, chosen among the competition's
// days. A stored date outside them stays listed, marked, so that the
// choice is never silently lost.
//
// Object names: "startDaySelect" (QComboBox), "startDayHint" (the muted
// text shown instead while the competition has no days).

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace plyx::ui {

class StartDayField : public QWidget {
    Q_OBJECT
public:
    explicit StartDayField(QWidget* parent = nullptr);

    // The stored date (ISO or empty) and the competition's first and last day.
    void setValue(const QString& stored, const QString& competitionStart, const QString& competitionEnd);
    // Called with the chosen ISO date, or empty for "— выберите день —".
    void setOnChange(std::function<void(const QString& date)> onChange) { m_onChange = std::move(onChange); }
    QComboBox* select() const { return m_select; }

private:
    QComboBox* m_select = nullptr;
    QLabel* m_hint = nullptr;
    std::function<void(const QString&)> m_onChange;
    bool m_filling = false;
};

} // namespace plyx::ui
