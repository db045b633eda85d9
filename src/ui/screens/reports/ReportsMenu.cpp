/*
 * Builds the whole menu once, in the constructor: a row with the way back and the title, and below
 * it a row of cards made from a small table. A click ends in one of the functions held in
 * m_callbacks. The widget keeps no other state and reads no data.
 */
#include "ui/screens/reports/ReportsMenu.h"

#include "ui/screens/setup/DashboardOverview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace plyx::ui {

ReportsMenu::ReportsMenu(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("reportsMenu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 18, 32, 24);
    column->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* back = new QPushButton(QStringLiteral("← К дашборду"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setCursor(Qt::PointingHandCursor);
    // An empty std::function throws when called, so a callback the owner left unset makes the
    // click do nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_callbacks.back)
            m_callbacks.back();
    });
    header->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Справки"), this);
    title->setObjectName(QStringLiteral("reportsTitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);

    struct Entry {
        QString title;
        QString note;
        QString name;
        // A pointer to a member of Callbacks: the entry names the field, and the field is read
        // from m_callbacks at the click.
        std::function<void()> Callbacks::*open;
    };
    const Entry entries[] = {
        {QStringLiteral("Отчёт главного судьи"), QStringLiteral("Участники, результаты, судейская коллегия, заключения"),
         QStringLiteral("openChiefReportButton"), &Callbacks::openChiefReport},
        {QStringLiteral("Справки о судействе"),
         QStringLiteral("Справка каждому судье: должность, соревнование, даты; две на лист А4"),
         QStringLiteral("openJudgeCertificatesButton"), &Callbacks::openCertificates},
    };
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    for (const Entry& entry : entries) {
        auto* card = new DisciplineCard(entry.title, this);
        card->setObjectName(entry.name);
        card->setNote(entry.note);
        card->setMinimumHeight(110);
        card->setMaximumWidth(420);
        // `open` is copied because the entries are gone once the constructor returns, while the
        // card lives on.
        connect(card, &QPushButton::clicked, this, [this, open = entry.open] {
            if (m_callbacks.*open)
                (m_callbacks.*open)();
        });
        cards->addWidget(card, 1);
    }
    cards->addStretch(0);
    column->addLayout(cards);
    // Takes the spare height, so the cards stay under the title.
    column->addStretch(1);
}

} // namespace plyx::ui
