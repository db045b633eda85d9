// Opening files and links goes through QDesktopServices; a test registers
// its own handler for the scheme so nothing real is launched.

#include "host/Error.h"
#include "host/QtShellService.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace plyx {
namespace {

// Installs a catcher as the QDesktopServices handler for one scheme, then checks what
// QtShellService passes to it. The catcher collects URLs in a list, and the scoped handler keeps
// the registration alive for one test. The catcher must be declared before the handler: locals are
// destroyed in reverse, so the scheme is released while the catcher still exists. Successful opens
// are judged by the URL caught, refusals by the message of Error and an empty list.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void catchUrl(const QUrl& url) { urls.append(url); }
};

class ScopedUrlHandler {
public:
    ScopedUrlHandler(const QString& scheme, UrlCatcher* catcher)
        : m_scheme(scheme)
    {
        // Qt finds the slot by this string at run time, so renaming catchUrl without changing it
        // still compiles but no longer catches anything.
        QDesktopServices::setUrlHandler(scheme, catcher, "catchUrl");
    }
    ~ScopedUrlHandler() { QDesktopServices::unsetUrlHandler(m_scheme); }
    // A copy would unregister the scheme when it is destroyed, while the original still counts on
    // it.
    ScopedUrlHandler(const ScopedUrlHandler&) = delete;
    ScopedUrlHandler& operator=(const ScopedUrlHandler&) = delete;

private:
    QString m_scheme;
};

TEST(QtShellServiceTest, OpenUrlHandsTheLinkToTheDesktop)
{
    UrlCatcher catcher;
    ScopedUrlHandler handler(QStringLiteral("https"), &catcher);
    QtShellService shell;

    shell.openUrl(QStringLiteral("https://example.org/правила?a=1"));

    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.front().host(), QStringLiteral("example.org"));
    EXPECT_EQ(catcher.urls.front().path(), QStringLiteral("/правила"));
}

TEST(QtShellServiceTest, OpenPathHandsTheFileAsALocalUrl)
{
    UrlCatcher catcher;
    ScopedUrlHandler handler(QStringLiteral("file"), &catcher);
    QtShellService shell;

    // In URL text "#" starts a fragment, so a path parsed as a URL would end after "Протокол ".
    // The round trip through toLocalFile shows the full name survives.
    shell.openPath(QStringLiteral("/home/секретарь/Протокол #1.pdf"));

    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls.front().isLocalFile());
    EXPECT_EQ(catcher.urls.front().toLocalFile(), QStringLiteral("/home/секретарь/Протокол #1.pdf"));
}

TEST(QtShellServiceTest, RefusalsBecomeErrors)
{
    UrlCatcher catcher;
    // With https registered, a malformed https link that got through would land in the catcher and
    // break the isEmpty check below.
    ScopedUrlHandler handler(QStringLiteral("https"), &catcher);
    QtShellService shell;

    const struct {
        const char* name;
        QString url;
        QString message;
    } cases[] = {
        {"not a link", QStringLiteral("просто текст"), QStringLiteral("Не удалось открыть ссылку просто текст")},
        {"malformed host", QStringLiteral("https://exa mple.org"), QStringLiteral("Не удалось открыть ссылку https://exa mple.org")},
        {"empty", QString(), QStringLiteral("Не удалось открыть ссылку ")},
        // Nothing on this desktop handles the scheme, so QDesktopServices says no.
        {"no handler", QStringLiteral("plyx-nowhere:x"), QStringLiteral("Не удалось открыть ссылку plyx-nowhere:x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            shell.openUrl(c.url);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_TRUE(catcher.urls.isEmpty());

    try {
        shell.openPath(QString());
        ADD_FAILURE() << "opened an empty path";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не удалось открыть файл «»"));
    }
}

} // namespace
} // namespace plyx

#include "QtShellServiceTest.moc"
