#pragma once

// The inputs of the results table: a clock time with hundredths, the
// outcome of a run with the free reason of a forced last place, and the
// drawing of a crew's name.

#include "core/times.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>

class QPainter;

namespace plyx::ui {

// "ЧЧ:ММ:СС,сс". Any separators may be typed (123456 reads as 12:34:56,00);
// an empty text means no time. While the text is neither empty nor valid the
// field is marked invalid. Leaving it or Enter hands a valid, changed value
// to the callback; an invalid text goes back to the value on leaving, and
// Enter on it does nothing.
class ClockCsField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kWidth = 130;

    explicit ClockCsField(QWidget* parent = nullptr);

    void setValue(OptCs value);
    OptCs value() const { return m_value; }
    void setHint(OptCs hint);
    void setRequired(bool required) { m_required = required; }
    bool isRequired() const { return m_required; }
    void setColumnKey(const QString& key) { m_columnKey = key; }
    QString columnKey() const { return m_columnKey; }
    void setOnChange(std::function<void(OptCs)> onChange) { m_onChange = std::move(onChange); }

    // The typed text read as a time: none for an empty text, nothing at all
    // (invalid) otherwise when it does not parse.
    std::optional<OptCs> parsed() const;
    bool isShownInvalid() const { return !parsed().has_value(); }
    // A required field whose text gives no time.
    bool isToFill() const;
    // Hands a valid changed value to the callback; false on an invalid text.
    bool commit();

signals:
    // Enter on a valid text, after the callback.
    void entered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMark();

    OptCs m_value;
    bool m_required = false;
    QString m_columnKey;
    std::function<void(OptCs)> m_onChange;
};

// A drop-down that opens its list on the arrow keys instead of stepping
// through the choices: on the results table every choice writes at once.
class ChoiceSelect : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The outcome of a run by label; for "другая причина" the reason field
// follows. A chosen outcome and a changed reason go to their callbacks.
class OutcomeSelect : public QWidget {
    Q_OBJECT
public:
    explicit OutcomeSelect(QWidget* parent = nullptr);

    // Shows the stored run; the reason text is replaced unless being typed.
    void setRun(const QString& status, bool forcedLast, const QString& reason);
    QString outcomeId() const;
    ChoiceSelect* select() const { return m_select; }
    QLineEdit* reasonField() const { return m_reason; }
    void setOnOutcome(std::function<void(const QString& outcomeId)> f) { m_onOutcome = std::move(f); }
    void setOnReason(std::function<void(const QString& reason)> f) { m_onReason = std::move(f); }
    // Hands a changed reason to its callback.
    void commitReason();

private:
    void showReason(bool shown);

    ChoiceSelect* m_select = nullptr;
    QLineEdit* m_reason = nullptr;
    QString m_storedReason;
    std::function<void(const QString&)> m_onOutcome;
    std::function<void(const QString&)> m_onReason;
};

// A crew's team name; out of competition it is drawn in the danger colour
// and followed by a bold "ВК".
namespace CrewNameCell {
inline const QString kMark = QStringLiteral("ВК");
inline const QString kToolTip =
    QStringLiteral("Вне конкурса: экипаж проходит дистанцию без зачёта, мест и очков не получает");
void paint(QPainter* painter, const QRect& area, const QFont& font, const QColor& textColor, const QString& name,
           bool outOfCompetition);
} // namespace CrewNameCell

} // namespace plyx::ui
