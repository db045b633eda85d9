// A competition file from anywhere (received by mail, damaged, written by
// another tool): opened as the program opens a stored file, then everything
// a screen or a document reads from it, the documents built in memory.
//
// PLYX_FUZZ_DOCUMENTS chooses how far the documents go: "none" leaves them
// out, "model" (the default) builds them in memory without laying a PDF out,
// "layout" also lays every PDF out and writes every workbook and DOCX.
// Laying out takes about 1.4 s for a file of two categories under the
// sanitizers against 0.6 s for the model, and the layout of long and odd
// texts is what fuzz_hostile_cells exercises.

#include "FuzzSupport.h"

#include "db/Database.h"

#include <QByteArray>

using namespace plyx;

namespace {

fuzz::Documents g_documents = fuzz::Documents::Model;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_documents = fuzz::documentsFromEnvironment(fuzz::Documents::Model);
    fuzz::ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<Database> db =
        fuzz::openCompetitionImage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (db)
        fuzz::readCompetitionEverything(*db, g_documents);
    return 0;
}
