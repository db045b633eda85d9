#pragma once

#include <QLineEdit>
#include <QString>

#include <optional>

namespace plyx::ui {

// Keeps the digits of the text (at most 8) and writes them as DD.MM.YYYY,
// leaving out empty groups: "1203" gives "12.03", "12/03/2001" gives
// "12.03.2001".
QString maskDate(const QString& text);

// The ISO date (YYYY-MM-DD) of a text of exactly DD.MM.YYYY (surrounding
// blanks ignored) naming a real calendar day of a year from 1900 to 2100;
// nothing otherwise.
std::optional<QString> parseDate(const QString& text);

// A masked date input. Its value is an ISO date or, when empty, none; the
// text is what the user typed, masked as it is typed. A text that masks to
// nothing clears the value; a text parseDate accepts sets it; any other text
// leaves the value as it was and marks the field invalid (property invalid
// = true, a red border) until it is fixed or the field loses focus, which
// brings back the formatted value. Placeholder "ДД.ММ.ГГГГ".
class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The ISO date, empty for none.
    QString value() const { return m_value; }
    // The caller's value; the text follows it unless it is the value the
    // field already holds (so a refresh never disturbs typing).
    void setValue(const QString& isoDate);
    bool isInvalid() const { return m_invalid; }
    void setAutoFocus(bool autoFocus);

signals:
    // The user changed the value (an ISO date, or empty for none).
    void valueEdited(const QString& isoDate);
    // The value changed, by the user or by setValue.
    void valueChanged(const QString& isoDate);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void setInvalid(bool invalid);
    void showValue();

    QString m_value;
    bool m_invalid = false;
};

} // namespace plyx::ui
