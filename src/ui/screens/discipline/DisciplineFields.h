#pragma once

// Small inputs of the race-day screens: a text field that commits on Enter
// or on leaving it, and a time-of-day field for first starts.

#include <QLineEdit>
#include <QString>

#include <functional>

namespace plyx::ui {

// A line edit holding a stored value. Enter or leaving the field hands a
// changed text to the commit callback; a refused text goes back to the value.
// An optional mask rewrites the text on every keystroke. A value set from
// outside replaces the text unless the user is typing in the field.
class CommitTextField : public QLineEdit {
    Q_OBJECT
public:
    using CommitCallback = std::function<bool(const QString& text)>;
    using Mask = std::function<QString(const QString& text)>;

    explicit CommitTextField(QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }
    void setOnCommit(CommitCallback onCommit) { m_onCommit = std::move(onCommit); }
    void setMask(Mask mask) { m_mask = std::move(mask); }
    void commit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);

    QString m_value;
    CommitCallback m_onCommit;
    Mask m_mask;
    bool m_edited = false;
};

// Keeps the digits of a text.
QString digitsOnly(const QString& text);

inline const QString kClockTimeHint = QStringLiteral("Время нужно указать как ЧЧ:ММ, например 09:34");

// "ЧЧ:ММ": digits with a colon after the first two as typed. Only a valid
// time (00:00–23:59), or an empty text when allowed, reaches the change
// callback. It shows itself invalid while the text is neither, once five
// characters were typed or the field was left.
class ClockTimeField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kWidth = 110;

    explicit ClockTimeField(QWidget* parent = nullptr);

    void setAllowEmpty(bool allow) { m_allowEmpty = allow; }
    void setOnChange(std::function<void(const QString& time)> onChange) { m_onChange = std::move(onChange); }
    // Replaces the text unless the user is in the field.
    void setValue(const QString& value);
    bool isShownInvalid() const;
    // HH:MM with hours 00–23 and minutes 00–59.
    static bool isValidTime(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void updateMark();

    std::function<void(const QString&)> m_onChange;
    bool m_allowEmpty = false;
    bool m_left = false;
};

} // namespace plyx::ui
