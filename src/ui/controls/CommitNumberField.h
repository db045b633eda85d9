#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace plyx::ui {

// A narrow (72 px), centred, bold number input that hands its text to the
// caller on Enter and on leaving it. It shows the value, or nothing for
// none; characters other than digits are dropped as they are typed. When
// the commit callback refuses the text, the text goes back to the value.
// Enter always commits and then travels on (so advanceOnEnter moves to the
// next field); leaving commits only what was typed since the last commit,
// so Enter followed by the move does not commit twice and tabbing through
// untouched fields commits nothing. A field that loses focus because it is
// being hidden (its screen replaced, its window closed) commits nothing. Coming into the field selects its text,
// so typing replaces the number.
class CommitNumberField : public QLineEdit {
    Q_OBJECT
public:
    // Receives the typed text (digits only, possibly empty); answers true
    // when it accepts it.
    using CommitCallback = std::function<bool(const QString& text)>;
    static constexpr int kWidth = 72;

    explicit CommitNumberField(QWidget* parent = nullptr);

    // The caller's value; the text follows it unless it is the value the
    // field already holds (so a refresh never disturbs typing).
    void setValue(std::optional<int> value);
    std::optional<int> value() const { return m_value; }
    void setOnCommit(CommitCallback onCommit);

    // Hands the current text over now, as Enter does.
    void commit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void showValue();

    std::optional<int> m_value;
    CommitCallback m_onCommit;
    bool m_edited = false;
};

} // namespace plyx::ui
