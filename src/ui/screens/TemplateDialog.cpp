/*
 * Builds a modal choice of competition templates, one button each, and reports the picked id. A
 * click closes the dialog first and runs the callback on a later event-loop turn. Each button is a
 * push button filled with two labels in a layout, so its size comes from that layout, including a
 * height that depends on the width.
 */
#include "ui/screens/TemplateDialog.h"

#include "core/vocabulary.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

ChoiceButton::ChoiceButton(const QString& heading, const QString& description, QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(true);
    setAccessibleName(heading);
    setAccessibleDescription(description);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 12, 16, 12);
    m_layout->setSpacing(4);
    auto* title = new QLabel(heading, this);
    title->setObjectName(u"choiceHeading"_s);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(17);
    title->setFont(bold);
    auto* text = new QLabel(description, this);
    text->setObjectName(u"choiceDescription"_s);
    text->setTextFormat(Qt::PlainText);
    text->setProperty("plyxRole", u"muted"_s);
    text->setWordWrap(true);
    // Without this the labels would take hover and press over most of the button's face, instead
    // of the button beneath them.
    for (QLabel* label : {title, text}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_layout->addWidget(label);
    }
}

// The button has no text of its own, so the stock hint would ignore the labels. The height is
// asked for at the hinted width, since the description wraps.
QSize ChoiceButton::sizeHint() const
{
    const QSize hint = m_layout->sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
}

QSize ChoiceButton::minimumSizeHint() const
{
    return {200, heightForWidth(200)};
}

int ChoiceButton::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

TemplateDialog::TemplateDialog(std::function<void(const QString& templateId)> chosen, QWidget* parent)
    : ModalDialog(parent)
    , m_chosen(std::move(chosen))
{
    setTitle(u"Новое соревнование"_s);
    setOnClose([this] { setOpen(false); });
    setContentFactory([this] { return buildContent(); });
}

ModalDialog::Content TemplateDialog::buildContent()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* intro = new QLabel(u"Выберите шаблон: он определяет возрастные группы и оформление протоколов."_s, body);
    intro->setProperty("plyxRole", u"muted"_s);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(4);

    for (const CompetitionTemplate& t : competitionTemplates()) {
        auto* button = new ChoiceButton(t.title, t.description, body);
        button->setObjectName(u"templateButton_"_s + t.id);
        // The id is copied into the handler because the loop variable is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, id = t.id] {
            setOpen(false);
            // After the dialog's contents are gone: creating may replace the
            // whole screen, this dialog included.
            QTimer::singleShot(0, this, [this, id] {
                // An empty callback is allowed: the choice then just closes the dialog. The timer
                // is bound to the dialog, so destroying it before that turn drops the report.
                if (m_chosen)
                    m_chosen(id);
            });
        });
        column->addWidget(button);
    }

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"templateCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    return Content{body, {cancel}, nullptr};
}

} // namespace plyx::ui
