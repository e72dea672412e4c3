// The floor of the start-up benchmark: the work that showing the store's genres needs in any
// program, without Zarvel's own. A Qt Widgets window with one line of text (so that the font
// system starts, as in every window with text) which, once shown, opens libcurl as the HTTP
// client does (on a worker, beside the first paint) and fetches the store's configuration and
// then its genre list, one after the other. It prints "READY" once the window is on screen
// and both answers are in (argument 1: the store's address). With "--table" (argument 2) it is
// the floor of what a user needs to see: the line of text above a table whose rows of text are
// filled once the answers are in and drawn before "READY".
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// Loads libcurl with the flags the HTTP client uses and fetches the URLs in turn on one
// handle; false when the library or a transfer fails.
bool fetchInTurn(const std::string &configuration, const std::string &genres)
{
    void *library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!library)
        return false;
    auto globalInit = reinterpret_cast<decltype(&curl_global_init)>(
        dlsym(library, "curl_global_init"));
    auto easyInit = reinterpret_cast<decltype(&curl_easy_init)>(dlsym(library, "curl_easy_init"));
    auto setopt = reinterpret_cast<decltype(&curl_easy_setopt)>(
        dlsym(library, "curl_easy_setopt"));
    auto perform = reinterpret_cast<decltype(&curl_easy_perform)>(
        dlsym(library, "curl_easy_perform"));
    auto getinfo = reinterpret_cast<decltype(&curl_easy_getinfo)>(
        dlsym(library, "curl_easy_getinfo"));
    if (!globalInit || !easyInit || !setopt || !perform || !getinfo
        || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return false;
    CURL *easy = easyInit();
    if (!easy)
        return false;
    setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    for (const std::string *url : {&configuration, &genres}) {
        setopt(easy, CURLOPT_URL, url->c_str());
        long status = 0;
        if (perform(easy) != CURLE_OK || getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK
            || status != 200)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const std::string store = argc > 1 ? argv[1] : "";
    QWidget window;
    window.resize(1100, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Zarvel")));
    QTableWidget *table = nullptr;
    if (argc > 2 && std::string(argv[2]) == "--table") {
        table = new QTableWidget(0, 3);
        table->setHorizontalHeaderLabels({QStringLiteral("Genre"), QStringLiteral("Releases"),
                                          QStringLiteral("Tracks")});
        layout->addWidget(table);
    }
    window.show();

    std::atomic<int> fetched{0}; // 1: both answers in; -1: a failure
    std::thread worker([&] {
        const bool ok = fetchInTurn(store + "/en-US/xml/gui/swf/configuration/7/tm4SwfConfigNoCache",
                                    store + "/catalog/genres?format=xml&v=1.0");
        fetched = ok ? 1 : -1;
        QMetaObject::invokeMethod(&application, [] {}, Qt::QueuedConnection); // wakes the loop
    });
    while (fetched == 0 || !window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    worker.join();
    if (fetched < 0) {
        std::fputs("the floor could not fetch the store's answers\n", stderr);
        return 1;
    }
    if (table) {
        constexpr int kRows = 30;
        table->setRowCount(kRows);
        for (int row = 0; row < kRows; ++row) {
            table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("Genre %1").arg(row + 1)));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(1000 + row * 37)));
            table->setItem(row, 2, new QTableWidgetItem(QString::number(9000 + row * 411)));
        }
        table->viewport()->repaint();
    }
    QCoreApplication::processEvents();
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    return 0;
}
