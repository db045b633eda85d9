// A registry file from anywhere: opened as the program opens its registry,
// then every list, search and comparison the registry screens make, also
// against a competition built once from the demo generator.

#include "FuzzSupport.h"

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "db/FileIdentity.h"
#include "host/Error.h"

using namespace plyx;
using namespace Qt::StringLiterals;

namespace {

// Holds the image between LLVMFuzzerInitialize, which assigns it through the returned reference,
// and the single inputs, which only copy from it.
QByteArray& demoImage()
{
    static QByteArray image;
    return image;
}

// Runs one step and drops an Error, so a damaged table does not keep the later steps from running.
// Other exceptions pass through and end the run.
template <typename F>
void attempt(F&& read)
{
    try {
        read();
    } catch (const Error&) {
    }
}

} // namespace

// libFuzzer calls this once before the first input, so the schema and demo data are not rebuilt
// for each one. No attempt wraps these calls: a failure here stops the run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Database db;
    ensureCurrent(db, kKindCompetition, competitionMigrations());
    fillDemoCompetition(db, DemoOptions{.categories = 2, .crews = 6, .seed = 3, .withResults = false});
    demoImage() = db.exportImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<Database> registry =
        fuzz::openRegistryImage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Without a database there is nothing to read, and the input ends here without a finding.
    if (!registry)
        return 0;
    std::vector<Athlete> athletes;
    std::vector<Judge> judges;
    // If the listing throws, the assignment does not happen, the vector stays empty and the loop
    // over it is skipped.
    attempt([&] { athletes = listRegistryAthletes(*registry); });
    attempt([&] { judges = listRegistryJudges(*registry); });
    attempt([&] { (void)listRegistryClubs(*registry); });
    attempt([&] { (void)listRegistryDistricts(*registry); });
    attempt([&] { (void)listRegistryCountries(*registry); });
    for (const Athlete& athlete : athletes) {
        attempt([&] { (void)getRegistryAthlete(*registry, athlete.id); });
        attempt([&] { (void)findRegistryAthleteDuplicate(*registry, athlete); });
        attempt([&] { (void)normalizeForRegistry(*registry, athlete); });
        // left(3) returns the whole name when it is shorter, so an empty last name leads to a
        // search for empty text.
        attempt([&] { (void)searchRegistryAthletes(*registry, athlete.lastName.left(3)); });
    }
    for (const Judge& judge : judges) {
        attempt([&] { (void)getRegistryJudge(*registry, judge.id); });
        attempt([&] { (void)findRegistryJudgeDuplicate(*registry, judge); });
        attempt([&] { (void)normalizeForRegistry(*registry, judge); });
        attempt([&] { (void)searchRegistryJudges(*registry, judge.lastName.left(3)); });
    }
    // The exchange with a competition writes both files; each input gets a
    // fresh copy of the competition.
    Database competition(demoImage());
    // The comparison comes first, while both databases are still as loaded. The two steps after it
    // may change them.
    attempt([&] { (void)registryDifferences(competition, *registry); });
    attempt([&] { (void)refreshFromRegistry(competition, *registry); });
    attempt([&] { (void)addCompetitionPeopleToRegistry(competition, *registry, u"2024-07-05T12:00:00.000Z"_s); });
    // Exported last, so the image is made from the registry after the exchange has written to it.
    attempt([&] { (void)registry->exportImage(); });
    return 0;
}
