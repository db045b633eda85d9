// Once a protocol is published the competition's people no longer follow
// the registry by themselves: the crews editor says when the registry
// differs, lists the differences and takes them over on request.

#include "ui/crews/CrewsTestSupport.h"

#include "core/publication.h"
#include "ui/screens/crews/CrewWidgets.h"
#include "ui/screens/crews/RegistryChangedNotice.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::SetupToast;

// Sets the registry against the copies of two athletes held in the competition file and checks
// when the editor reports a difference. SetUp() gives both sides the same values, so differences
// come from changeRegistry() alone, and publish() supplies the other condition for the notice. The
// tests read the result from the notice, its dialog's table and the file. notice() and dialog() go
// through the editor, so makeEditor() has to run before them.
class RegistryChangedNoticeTest : public test::CrewsFixture {
protected:
    void SetUp() override
    {
        CrewsFixture::SetUp();
        // inRegistry() hands back the athlete it saved, so the crew below is written with the same
        // ids and values as the registry records.
        m1 = inRegistry(person(u"r-m1"_s, u"Алексеев"_s, u"Антон"_s, u"Андреевич"_s, u"M"_s, u"2000-01-15"_s));
        m2 = inRegistry(person(u"r-m2"_s, u"Борисов"_s, u"Борис"_s, u"Борисович"_s, u"M"_s, u"1999-02-02"_s));
        id = crew(men, team(u"t-vega"_s, u"Вега"_s), 1, {{m1, false}, {m2, false}});
    }

    void changeRegistry()
    {
        // Edits copies under the same ids, so the registry records change while m1, m2 and the
        // file keep the old values. Three fields change over two people.
        Athlete a = m1;
        a.lastName = u"Алексеев-Орлов"_s;
        a.club = u"Вега-2"_s;
        saveRegistryAthlete(registry->db(), a, instantText(fixedNow()));
        Athlete b = m2;
        b.birthDate = u"1999-02-03"_s;
        saveRegistryAthlete(registry->db(), b, instantText(fixedNow()));
        test::runQueued();
    }

    void publish()
    {
        upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Preliminary, ctx->now());
        test::runQueued();
    }

    RegistryChangedNotice* notice() const { return editor->registryNotice(); }
    RegistryRefreshDialog* dialog() const { return notice()->dialog(); }

    std::vector<QStringList> tableRows() const
    {
        std::vector<QStringList> rows;
        auto* table = dialog()->findChild<QTableWidget*>(u"registryDifferencesTable"_s);
        // QTableWidget::item() returns null for a cell that was never filled, so this relies on
        // the dialog setting an item in every cell, even for an empty old value.
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->item(r, c)->text());
            rows.push_back(cells);
        }
        return rows;
    }

    QStringList lastNamesInFile()
    {
        QStringList names;
        for (const Athlete& a : listAthletes(db()))
            names.append(a.lastName);
        return names;
    }

    Athlete m1, m2;
    CrewId id = 0;
};

TEST_F(RegistryChangedNoticeTest, NothingShowsWhileNothingIsPublished)
{
    makeEditor();
    EXPECT_FALSE(notice()->isVisible());
    // The registry differs from here on, so the last check depends on the draft status alone.
    changeRegistry();
    EXPECT_FALSE(notice()->isVisible());
    // A draft protocol is not a publication.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Draft, ctx->now());
    test::runQueued();
    EXPECT_FALSE(notice()->isVisible());
}

TEST_F(RegistryChangedNoticeTest, AfterPublicationTheChangesAreListedAndTakenOverOnRequest)
{
    makeEditor();
    publish();
    EXPECT_FALSE(notice()->isVisible()); // the copies agree with the registry
    changeRegistry();
    ASSERT_TRUE(notice()->isVisible());
    EXPECT_EQ(find<QLabel>(u"registryChangedLabel"_s)->text(), u"Справочник изменился: 2 записи"_s);
    auto* button = find<QPushButton>(u"registryRefreshButton"_s);
    EXPECT_EQ(button->text(), u"Обновить из справочника"_s);

    // There is one row per changed field, not per person: two for Алексеев and one for Борисов,
    // while the label counts 2 records. The first column keeps the old name, an empty club shows
    // as a dash, and the stored 1999-02-03 appears as 03.02.1999.
    const std::vector<QStringList> expectedRows{
        {u"Алексеев Антон Андреевич"_s, u"Фамилия"_s, u"Алексеев"_s, u"Алексеев-Орлов"_s},
        {u"Алексеев Антон Андреевич"_s, u"Клуб"_s, u"—"_s, u"Вега-2"_s},
        {u"Борисов Борис Борисович"_s, u"Дата рождения"_s, u"02.02.1999"_s, u"03.02.1999"_s},
    };
    struct Case {
        const char* footerButton;
        QStringList lastNames;
        std::vector<SetupToast> toasts;
        bool noticeAfter;
    };
    // Cancel has to come first: it leaves the file and the notice as they were, so the second
    // round can press the same button and see the same rows. After applying, the notice is hidden.
    const Case cases[] = {
        {"registryRefreshCancelButton", {u"Алексеев"_s, u"Борисов"_s}, {}, true},
        {"registryRefreshApplyButton", {u"Алексеев-Орлов"_s, u"Борисов"_s},
         {{u"Обновлено: 2 записи"_s, ToastKind::Info}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.footerButton);
        ASSERT_TRUE(test::focusByTab(button));
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(dialog()->isOpen());
        EXPECT_EQ(dialog()->title(), u"Обновить из справочника"_s);
        auto* table = dialog()->findChild<QTableWidget*>(u"registryDifferencesTable"_s);
        QStringList headers;
        for (int col = 0; col < table->columnCount(); ++col)
            headers.append(table->horizontalHeaderItem(col)->text());
        EXPECT_EQ(headers, (QStringList{u"Кто"_s, u"Поле"_s, u"Было"_s, u"Станет"_s}));
        EXPECT_EQ(tableRows(), expectedRows);

        dialog()->findChild<QPushButton*>(QString::fromLatin1(c.footerButton))->click();
        test::runQueued();
        EXPECT_FALSE(dialog()->isOpen());
        EXPECT_EQ(lastNamesInFile(), c.lastNames);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(notice()->isVisible(), c.noticeAfter);
        // Carries out pending deferred deletions, so the next round cannot find a widget by name
        // that is only waiting to be deleted.
        test::flushDeferredDeletes();
    }
    // The card shows the new name at once.
    EXPECT_EQ(card(id)->findChild<NameLink*>(u"memberLink_r-m1"_s)->text(), u"Алексеев-Орлов Антон Андреевич"_s);

    closeEditor();
    reopen();
    // Reading again after the reopen shows that the new values reached the file and were not just
    // held by the editor.
    EXPECT_EQ(lastNamesInFile(), (QStringList{u"Алексеев-Орлов"_s, u"Борисов"_s}));
    EXPECT_EQ(listAthletes(db())[0].club, u"Вега-2"_s);
    EXPECT_EQ(listAthletes(db())[1].birthDate, u"1999-02-03"_s);
}

} // namespace
} // namespace plyx::ui
