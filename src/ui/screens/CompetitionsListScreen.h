#pragma once

#include "data/StorageService.h"
#include "ui/app/AppContext.h"
#include "ui/screens/CompetitionLabels.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace plyx::ui {

class CompetitionCard;
class RefreshScheduler;
class TemplateDialog;

// The first screen: the competitions of the competitions folder as cards,
// with the actions on whole files. Every file operation is the storage
// service's; this screen asks, reports and navigates.
//
// The list is read on the first event-loop turn after construction ("Загрузка…"
// until then) and again after a duplicate, an import and a delete. A reload
// updates the cards in place by file name, so the focused button survives.
// The callbacks may destroy the screen; it does nothing after calling them.
//
// Object names: "newCompetitionButton", "importButton", "registryButton",
// "loadingLabel", "emptyCard", "createFirstButton", "cardGrid",
// "brokenCard", "brokenFileLine", "footerCard", "documentsLink",
// "federationLink", "rulesLink", "versionLabel"; cards: see CompetitionCard.
class CompetitionsListScreen : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(std::unique_ptr<CompetitionFile> file, bool isNew)> opened;
        std::function<void()> registryRequested;
    };

    CompetitionsListScreen(AppContext& ctx, Callbacks callbacks, QWidget* parent = nullptr);
    ~CompetitionsListScreen() override;

    // Reads the list at once; a failure keeps what is shown.
    void reload();
    // None until a load succeeded.
    const std::optional<CompetitionList>& list() const { return m_list; }
    // Until the first load has been tried.
    bool isLoading() const { return m_loading; }
    // The cards in list order.
    std::vector<CompetitionCard*> cards() const;
    CompetitionCard* cardFor(const QString& fileName) const;

    // The actions behind the buttons, by file name of a listed competition.
    void openCompetition(const QString& fileName, bool force = false);
    void duplicateCompetition(const QString& fileName);
    void saveCopy(const QString& fileName);
    void deleteCompetition(const QString& fileName);
    void importFile();
    void createCompetition(const QString& templateId);
    void openLink(const QString& url);

    void showTemplateDialog();
    bool isTemplateDialogOpen() const;
    TemplateDialog* templateDialog() const { return m_templateDialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildFooter();
    void applyList();
    void placeCards(bool force);
    void updateTabOrder();
    const CompetitionListItem* itemFor(const QString& fileName) const;
    QString titleOf(const QString& fileName) const;

    AppContext& m_ctx;
    Callbacks m_callbacks;
    std::optional<CompetitionList> m_list;
    bool m_loading = true;

    RefreshScheduler* m_refresh = nullptr;
    QPushButton* m_registryButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QLabel* m_loadingLabel = nullptr;
    QWidget* m_emptyCard = nullptr;
    QPushButton* m_createFirstButton = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    int m_columns = 0;
    QWidget* m_brokenCard = nullptr;
    QVBoxLayout* m_brokenLines = nullptr;
    QList<QWidget*> m_links;
    // Current cards by file name, and their order.
    std::map<QString, QPointer<CompetitionCard>> m_cardByFile;
    std::vector<QPointer<CompetitionCard>> m_cards;
    TemplateDialog* m_templateDialog = nullptr;
};

} // namespace plyx::ui
