/*
 * Turns raw fuzzer bytes into an open database and drives the program's reading code over it. An
 * image first passes through openImage, which yields a migrated, checked database or null;
 * readCompetitionEverything then runs the reads of the whole file, those of each category and, if
 * asked, the document builders. The results mostly serve no further use: what counts is that a
 * call returns or fails with the program's own Error. MemoryFileService stands apart from this
 * path and keeps its files in a map, with no disk behind it.
 */
#include "FuzzSupport.h"

#include "core/chief_report.h"
#include "core/combined.h"
#include "core/entities.h"
#include "core/findings.h"
#include "core/lineups.h"
#include "core/parallel/heat_store.h"
#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "core/startorder.h"
#include "core/vocabulary.h"
#include "data/CompetitionSchema.h"
#include "data/Registry.h"
#include "data/StoredValues.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "documents/bracket/BracketDrawing.h"
#include "documents/certificates/CertificatesDocx.h"
#include "documents/certificates/JudgeCertificates.h"
#include "documents/pdf/PdfRenderer.h"
#include "documents/protocols/StartProtocol.h"
#include "documents/report/ChiefReportDocument.h"
#include "documents/results/ResultDocumentData.h"
#include "documents/results/ResultProtocol.h"
#include "documents/spreadsheet/ResultWorkbook.h"
#include "host/Error.h"

#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace plyx::fuzz {

using namespace Qt::StringLiterals;

// At the end it returns 0 without moving m_pos, so m_pos never passes m_size and a short input
// still gives the same values on each run.
std::uint8_t InputReader::byte()
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

// The first byte read becomes the highest one: 00 00 01 02 gives 258. Missing bytes count as zeros
// on the low side, so an input holding just 01 gives 0x01000000.
std::uint32_t InputReader::u32()
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | byte();
    return v;
}

std::uint64_t InputReader::u64()
{
    return (std::uint64_t(u32()) << 32) | u32();
}

QString InputReader::text(std::size_t maxBytes)
{
    // The inner min keeps the unsigned subtraction from wrapping below zero. With 3 bytes left and
    // maxBytes of 10, n is 3; at the end n is 0 and the text is empty. The limit counts bytes, not
    // letters, so it may cut a multi-byte letter in two.
    const std::size_t n = std::min(maxBytes, m_size - std::min(m_pos, m_size));
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return result;
}

// Copies the bytes, so the result does not depend on the fuzzer's buffer. Moving m_pos to the end
// makes empty() true and a second call return an empty array.
QByteArray InputReader::rest()
{
    if (m_pos >= m_size)
        return {};
    QByteArray result(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(m_size - m_pos));
    m_pos = m_size;
    return result;
}

namespace {

// Runs one read as a screen would: the program's own errors are shown to
// the user there, so they end only this read.
template <typename F>
void attempt(F&& read)
{
    // Only Error is swallowed. An exception of another type passes through and stops the whole
    // walk, which is how an unexpected failure becomes visible.
    try {
        read();
    } catch (const Error&) {
    }
}

std::unique_ptr<Database> openImage(const QByteArray& bytes, const QString& kind, const MigrationList& migrations)
{
    try {
        auto db = std::make_unique<Database>(bytes);
        // An empty database would be taken for a new file and set up.
        if (formatVersion(*db) == 0 && !hasTables(*db))
            return nullptr;
        // Runs ahead of ensureCurrent, so that the schema is checked as it was stored, before
        // migration steps work on it. A file of another kind skips this check and goes on to
        // ensureCurrent.
        if (needsMigration(*db, migrations) && fileKind(*db) == kind)
            checkOwnSchema(*db);
        ensureCurrent(*db, kind, migrations);
        // Comes after the migration, so the values are checked in the tables of the current
        // format. A registry gets no such check here.
        if (kind == kKindCompetition)
            checkCompetitionValues(*db);
        return db;
    } catch (const Error&) {
        return nullptr;
    }
}

// The caller builds the document before this is entered, so at Model depth its construction has
// still run and just the layout is left out.
void layOut(const pdf::Document& document, Documents depth)
{
    if (depth == Documents::Layout)
        (void)pdf::layoutDocument(document);
}

void readCategory(const Database& db, const Category& category)
{
    const CategoryId id = category.id;
    std::vector<Crew> crews;
    attempt([&] { crews = listCrews(db, id); });
    attempt([&] { (void)crewCount(db, id); });
    for (const Crew& crew : crews) {
        attempt([&] { (void)mainLineup(db, crew.id); });
        for (const QString& discipline : category.disciplines) {
            attempt([&] { (void)participates(db, crew.id, discipline); });
            attempt([&] { (void)disciplineLineup(db, crew.id, discipline); });
            attempt([&] { (void)lineupAthletes(db, crew, discipline); });
            attempt([&] { (void)disciplineRoster(db, crew, discipline); });
            attempt([&] { (void)substitutionNote(db, crew, discipline); });
        }
    }
    for (const QString& discipline : category.disciplines) {
        // The combined discipline is skipped in these reads; the last attempt of this function
        // covers it.
        if (discipline == kCombinedDiscipline)
            continue;
        attempt([&] { (void)participatingCrews(db, id, discipline); });
        attempt([&] { (void)nonParticipatingCrews(db, id, discipline); });
        attempt([&] { (void)loadStartOrderSettings(db, discipline, id); });
        attempt([&] { (void)startOrderSettingsOrDefaults(db, discipline, id); });
        attempt([&] { (void)loadStartList(db, discipline, id); });
        attempt([&] { (void)ratingTable(db, id, ratingSources(db, id, discipline)); });
        attempt([&] { (void)loadRunsOfAllAttempts(db, discipline, id); });
        attempt([&] { (void)hasResultData(db, discipline, id); });
        attempt([&] { (void)loadRanksEarned(db, discipline, id); });
        attempt([&] { (void)disciplineResults(db, discipline, id); });
        for (int attemptNo : {1, 2})
            attempt([&] { (void)attemptResults(db, discipline, id, attemptNo); });
        attempt([&] { (void)eventDisqualifications(db, discipline, id); });
        attempt([&] { (void)carryForwardTargets(db, discipline, id); });
        attempt([&] { (void)remainingDisciplines(db, discipline, id); });
        attempt([&] { (void)getPublication(db, discipline, id); });
        attempt([&] { (void)resultStatus(db, discipline, id); });
        attempt([&] { (void)listSnapshots(db, discipline, id); });
        attempt([&] { (void)buildSnapshotRows(db, discipline, id); });
        attempt([&] { (void)lastUnlockReason(db, discipline, id); });
        attempt([&] { (void)hasRecordedRuns(db, discipline, id); });
        attempt([&] { (void)disciplineProgress(db, discipline, id); });
        attempt([&] { (void)disciplineCode(db, discipline, category.boatClass); });
    }
    attempt([&] { (void)slalomResults(db, id); });
    attempt([&] { (void)pendingDisciplines(db, id); });
    attempt([&] { (void)loadHeats(db, id); });
    attempt([&] { (void)staleHeats(db, id); });
    attempt([&] { (void)bracketSeeds(db, id); });
    attempt([&] { (void)seedingOutdated(db, id); });
    attempt([&] { (void)parallelResults(db, id); });
    attempt([&] {
        if (const auto view = parallelView(db, id))
            (void)bracketDrawings(bracketHeatData(db, id, *view));
    });
    // These calls share one attempt, so an Error in an earlier one skips those after it.
    attempt([&] {
        const QStringList disciplines = combinedDisciplines(db, id);
        (void)heldDisciplines(db, id);
        (void)combinedProtocolRows(db, combinedStanding(db, id), disciplines);
    });
}

void buildDocuments(const Database& db, const std::vector<Category>& categories, Documents depth)
{
    for (const Category& category : categories) {
        for (const QString& discipline : category.disciplines) {
            attempt([&] { (void)buildResultDocumentData(db, discipline, category); });
            if (discipline != kCombinedDiscipline)
                attempt([&] { layOut(startProtocolDocument(db, discipline, category), depth); });
            attempt([&] { layOut(resultProtocolDocument(db, discipline, category), depth); });
        }
    }
    // Every discipline's documents of all its categories at once.
    QStringList disciplines = disciplineRunOrder();
    disciplines.append(kCombinedDiscipline);
    for (const QString& discipline : disciplines) {
        // Keeps the order of the categories. A discipline that none of them holds is dropped
        // below, so the builders never get an empty list.
        std::vector<Category> holding;
        for (const Category& category : categories)
            if (category.disciplines.contains(discipline))
                holding.push_back(category);
        if (holding.empty())
            continue;
        if (discipline == kCombinedDiscipline) {
            attempt([&] { layOut(combinedAllDocument(db, holding), depth); });
        } else {
            attempt([&] { layOut(disciplineDocument(db, discipline, holding, ProtocolKind::Start), depth); });
            attempt([&] {
                layOut(disciplineDocument(db, discipline, holding, ProtocolKind::Result, {},
                                          resultProtocolSource(db, discipline, holding)),
                       depth);
            });
        }
        // The workbook is returned as finished bytes, with no separate model to build first, so it
        // is made at Layout depth only.
        if (depth == Documents::Layout)
            attempt([&] { (void)resultWorkbook(db, discipline, holding); });
    }
    attempt([&] { layOut(chiefReportDocument(buildChiefReport(db)), depth); });
    attempt([&] {
        const CertificateSet set = buildJudgeCertificates(db);
        // The set is built at both depths, but the DOCX is written only at Layout and only for at
        // least one certificate.
        if (depth == Documents::Layout && !set.certificates.empty())
            (void)judgeCertificatesDocx(set);
    });
}

} // namespace

std::unique_ptr<Database> openCompetitionImage(const QByteArray& bytes)
{
    return openImage(bytes, kKindCompetition, competitionMigrations());
}

std::unique_ptr<Database> openRegistryImage(const QByteArray& bytes)
{
    return openImage(bytes, kKindRegistry, registryMigrations());
}

void readCompetitionEverything(const Database& db, Documents documents)
{
    attempt([&] { (void)readCompetition(db); });
    attempt([&] { (void)categorySummaries(db); });
    attempt([&] { (void)listAthletes(db); });
    attempt([&] { (void)listJudges(db); });
    attempt([&] { (void)listTeams(db); });
    attempt([&] { (void)listPanel(db); });
    attempt([&] { (void)panelSummary(db); });
    attempt([&] { (void)territoryGaps(db); });
    attempt([&] { (void)anythingPublished(db); });
    attempt([&] { (void)competitionStarted(db); });
    attempt([&] { (void)competitionFindings(db); });
    attempt([&] { (void)startDateIssues(db); });
    attempt([&] { (void)loadLineupChanges(db); });
    attempt([&] { (void)listChangeLog(db); });
    attempt([&] { (void)readChiefReport(db); });
    attempt([&] { (void)buildChiefReport(db); });
    for (const QString& discipline : disciplineRunOrder())
        attempt([&] { (void)startWindows(db, discipline); });

    // Filled inside attempt but declared outside, so a failed listing leaves it empty.
    // buildDocuments can still run then and reaches the chief report and the judge certificates,
    // which take no category.
    std::vector<Category> categories;
    attempt([&] { categories = listCategories(db); });
    for (const Category& category : categories)
        readCategory(db, category);
    if (documents != Documents::None)
        buildDocuments(db, categories, documents);
}

Documents documentsFromEnvironment(Documents fallback)
{
    // An unset variable gives an empty array, which matches no name, so it ends in fallback just
    // as an unknown word or "Layout" with a capital letter does.
    const QByteArray depth = qgetenv("PLYX_FUZZ_DOCUMENTS");
    if (depth == "none")
        return Documents::None;
    if (depth == "model")
        return Documents::Model;
    if (depth == "layout")
        return Documents::Layout;
    return fallback;
}

void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    // Has to be set before the constructor, which picks the platform plugin. A value already in
    // the environment is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv as long as it lives. The
    // application itself is never deleted, so it lasts to the end of the process.
    static int argc = 1;
    static char name[] = "plyxora-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// ---- Files in memory ------------------------------------------------------------------------

QString MemoryFileService::documentsFolder()
{
    return u"/fuzz"_s;
}

QString MemoryFileService::separator()
{
    return u"/"_s;
}

// Only whole stored paths count. A folder such as /fuzz is not found, even after createDirectory,
// which stores nothing.
bool MemoryFileService::exists(const QString& path)
{
    return files.contains(path);
}

void MemoryFileService::createDirectory(const QString&, bool) {}

QByteArray MemoryFileService::readFile(const QString& path)
{
    const auto found = files.find(path);
    if (found == files.end())
        throw Error(u"Файл не найден: %1"_s.arg(path));
    return found->second;
}

void MemoryFileService::writeFile(const QString& path, const QByteArray& bytes)
{
    files[path] = bytes;
}

// readFile runs before the target entry is touched, so a missing source throws and changes
// nothing. An existing target is replaced.
void MemoryFileService::rename(const QString& from, const QString& to)
{
    files[to] = readFile(from);
    files.erase(from);
}

void MemoryFileService::remove(const QString& path)
{
    files.erase(path);
}

// The folder asked for is ignored: each stored file is listed by the part after its last slash, so
// /fuzz/a/b.plyx appears as b.plyx.
std::vector<DirEntry> MemoryFileService::readDirectory(const QString&)
{
    std::vector<DirEntry> entries;
    for (const auto& [path, bytes] : files)
        entries.push_back(DirEntry{path.section(u'/', -1), true, false, false});
    return entries;
}

void MemoryFileService::moveToTrash(const QString& path)
{
    remove(path);
}

} // namespace plyx::fuzz
