// The artist and label pages, the artist header, the information and biography views, drawn
// by a real X server against the sample store (its catalogue and its Last.fm stand-in); the
// screenshots go under screenshots/ for a person to look at.
#include "ListsTestSupport.h"
#include "support/Screenshots.h"
#include "support/WidgetInput.h"
#include "app/shell/ShellTestSupport.h"

#include "ArtistResources.h"
#include "LFMAccessor.h"
#include "ZVArtistBioController.h"
#include "ZVArtistController.h"
#include "ZVArtistDetailView.h"
#include "ZVArtistHtml.h"
#include "ZVArtistHtmlView.h"
#include "ZVArtistInfoController.h"
#include "ZVHyperlinkButton.h"
#include "ZVImageView.h"
#include "ZVServices.h"
#include "ZVLabelController.h"
#include "ZVOfInterestUtils.h"
#include "ZVReleasesController.h"
#include "ZVSplitView.h"
#include "ZVTracksController.h"

#include "ZVArtistAccessor.h"
#include "ZVLabelAccessor.h"
#include "ZVTrackAccessor.h"
#include "ZVUsersBoughtController.h"
#include "ZVErrors.h"
#include "ZVLabel.h"
#include "ZVPerformer.h"
#include "ZVSelectionBar.h"
#include "ZVView.h"
#include "ui/SegmentedControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

using namespace lists_test;
using namespace std::chrono_literals;

namespace {

const QString kLastFmPath = QStringLiteral("/lastfm/2.0/");

// The application's bottom bar, recording the errors shown there.
class ErrorRecorder : public TestAppController
{
public:
    void displayError(const zv::Error &error) override
    {
        errors.append(error);
        TestAppController::displayError(error);
    }
    QList<zv::Error> errors;
};

// The browser, as the pages and views open what they find.
class BrowserRecorder : public QObject, public ZVBrowserService
{
public:
    void showObject(const ZVObjectPtr &object, bool) override { shown.append(object); }
    void showPerformer(const ZVPerformerPtr &performer, bool) override { shown.append(performer); }
    void searchForAllMatching(const QString &) override {}
    QList<ZVObjectPtr> shown;
};

// The of-interest section over the test's store, as the follow button reaches it.
class OfInterestStore : public QObject, public ZVOfInterestService
{
public:
    explicit OfInterestStore(ZVStoreStack &stack)
        : _stack(stack)
    {}
    void menuNeedsUpdate(QMenu *) override {}
    void setPerformersOfInterest(const QList<ZVPerformerPtr> &performers, bool ofInterest) override
    {
        if (ofInterest)
            ZVOfInterestUtils::addPerformers(performers, true, _stack);
        else
            ZVOfInterestUtils::removePerformers(performers, true, _stack);
    }

private:
    ZVStoreStack &_stack;
};

// A tab: counts the page's work reports.
class TabRecorder : public QObject, public ZVControllerDelegate
{
public:
    void controllerDidStartTask(ZVController *) override { ++started; }
    void controllerDidFinishTask(ZVController *) override { ++finished; }
    int started = 0;
    int finished = 0;
};

class ArtistPagesTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        auto &defaults = zv::UserDefaults::standard();
        defaults.setString(store().baseUrl() + QStringLiteral("/lastfm"), LFMAccessor::kApiRootKey);
        defaults.setString(store().baseUrl() + QStringLiteral("/lastfm-web"),
                           LFMAccessor::kWebRootKey);
        lastfm = fixtures.value(QStringLiteral("lastfm")).toObject();
        defaults.setString(lastfm.value(QStringLiteral("apiKey")).toString(),
                           LFMAccessor::kApiKeyKey);
        ZVServices::setBrowser(&browser);
        ofInterest = std::make_unique<OfInterestStore>(*stack);
        ZVServices::setOfInterest(ofInterest.get());
        app.urlOpener = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
    }
    void TearDown() override
    {
        ZVServices::setOfInterest(nullptr);
        ofInterest.reset();
        ZVServices::setBrowser(nullptr);
        ListsTest::TearDown();
    }

    template<class T>
    static std::shared_ptr<T> stub(qint64 identifier, const QString &name = {})
    {
        auto object = std::make_shared<T>();
        object->setIdentifier(identifier);
        object->setName(name);
        return object;
    }

    ZVPerformerPtr performerFixture(const char *list, int index = 0) const
    {
        return stub<ZVPerformer>(lastfm.value(QLatin1String(list)).toArray().at(index).toInteger());
    }

    int lastFmRequests(const QString &method) const
    {
        int count = 0;
        for (const zv::test::RecordedRequest &request : store().requests()) {
            if (request.path == kLastFmPath
                && request.queryValue(QStringLiteral("method")) == method)
                ++count;
        }
        return count;
    }

    void show(QWidget &window, ZVController &page, QSize size)
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page.view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void shoot(QWidget &window, const QString &name)
    {
        zv::test::spinEventLoop(std::chrono::milliseconds(400));
        const QImage shot = window.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString folder = zv::test::screenshotFolder();
        EXPECT_TRUE(shot.save(folder + u'/' + name));
    }

    // Waits until the artist page has everything of the performer, Last.fm included.
    static void waitForArtist(ZVArtistController &page)
    {
        ZV_WAIT_UNTIL(page.tasks().isEmpty() && page.lfmArtist()
                      && page.hasFetchContentFinished());
    }

    // Clicks the section's segment in the page's selection bar.
    static void clickSection(ZVArtistController &page, const QString &title)
    {
        zv::SegmentedControl *control = page.selectionBar()->sectionControl();
        for (int i = 0; i < control->segmentCount(); ++i) {
            if (control->label(i) == title) {
                zv::test::clickThroughWindow(control, control->segmentRect(i).center().toPoint(),
                                             Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no section " << title.toStdString();
    }

    // Clicks, with the mouse on the view, the first link of the page whose address holds the
    // text; false when the page has no such link.
    static bool clickLink(QTextBrowser *view, const QString &href)
    {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isAnchor()
                    || !fragment.charFormat().anchorHref().contains(href))
                    continue;
                QTextCursor at(view->document());
                at.setPosition(fragment.position() + fragment.length() / 2);
                view->setTextCursor(at);
                view->ensureCursorVisible();
                const QRect caret = view->cursorRect(at);
                zv::test::clickThroughWindow(view->viewport(), caret.center(), Qt::LeftButton);
                return true;
            }
        }
        return false;
    }

    // Whether the web engine's library is in the process.
    static bool webEngineLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

    static QStringList sectionTitles(ZVSelectionBar *bar)
    {
        QStringList titles;
        for (int i = 0; i < bar->sectionControl()->segmentCount(); ++i)
            titles.append(bar->sectionControl()->label(i));
        return titles;
    }

    static QStringList sectionTags(ZVSelectionBar *bar)
    {
        QStringList tags;
        const int selected = bar->selectedSectionTag();
        for (int tag : {1001, 1002, 1003, 1004, 1005}) {
            if (bar->selectSectionWithTag(tag))
                tags.append(QString::number(tag));
        }
        bar->selectSectionWithTag(selected);
        return tags;
    }

    QJsonObject lastfm;
    BrowserRecorder browser;
    std::unique_ptr<OfInterestStore> ofInterest;
    TestAppController *fixtureApplication() override { return &app; }

    ErrorRecorder app;
    QList<QUrl> opened;
};

// The label page

TEST_F(ArtistPagesTest, LabelPageShowsItsLabelAndEndsItsWorkAfterThreeAnswers)
{
    ZVLabelController page;
    TabRecorder tab;
    page.setDelegate(&tab);
    const qint64 id = fixtures.value("labels").toArray().first().toInteger();
    page.setLabel(stub<ZVLabel>(id, QStringLiteral("Deepwater Audio")));
    EXPECT_EQ(page.labelLabel()->text(), "DEEPWATER AUDIO");
    EXPECT_EQ(page.labelReflectedLabel()->text(), "DEEPWATER AUDIO");
    EXPECT_EQ(page.status(), "Deepwater Audio");
    EXPECT_EQ(tab.started, 1);
    ZV_WAIT_UNTIL(tab.finished == 1);
    EXPECT_TRUE(page.hasFetchContentFinished());
    EXPECT_FALSE(page.releasesController()->releases().isEmpty());
    EXPECT_FALSE(page.tracksController()->tracks().isEmpty());
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVLabelController::kReleasesTag));
    page.sectionSelected(page.selectionBar());
    const int count = page.releaseAccessor()->resultCount();
    EXPECT_EQ(page.status(), QStringLiteral("%1 - %2 %3 (Page 1 of %4)")
                                 .arg(page.label()->name())
                                 .arg(count)
                                 .arg(count == 1 ? "Release" : "Releases")
                                 .arg(page.releaseAccessor()->totalPages()));

    // The same label again asks nothing.
    store().clearRequests();
    page.setLabel(stub<ZVLabel>(id));
    zv::test::spinEventLoop(100ms);
    for (const zv::test::RecordedRequest &request : store().requests())
        EXPECT_NE(request.path, "/catalog/tracks");
}

TEST_F(ArtistPagesTest, LabelPageWorkEndsAfterALastFailure)
{
    zv::test::SampleStoreSwitch sw;
    sw.path = QStringLiteral("/catalog/tracks");
    sw.status = 500;
    sw.delay = 0.3;
    ASSERT_TRUE(store().addSwitch(sw));
    QWidget window;
    ZVLabelController page;
    TabRecorder tab;
    page.setDelegate(&tab);
    show(window, page, {700, 400});
    page.setLabel(stub<ZVLabel>(fixtures.value("labels").toArray().first().toInteger()));
    ZV_WAIT_UNTIL(tab.finished == 1);
    EXPECT_EQ(app.errors.size(), 1);
    EXPECT_FALSE(page.releasesController()->releases().isEmpty());
    EXPECT_TRUE(page.tracksController()->tracks().isEmpty());
}

TEST_F(ArtistPagesTest, LabelPageInATabHasNoHeader)
{
    QWidget window;
    ZVLabelController page;
    page.hideLabelHeader();
    show(window, page, {700, 400});
    EXPECT_FALSE(page.labelHeaderView());
    EXPECT_EQ(page.selectionBar()->mapTo(&window, QPoint(0, 0)).y(), 0);
}

// The artist header

TEST_F(ArtistPagesTest, HeaderJoinsClipsAndCrops)
{
    EXPECT_EQ(ZVArtistDetailView::joinedNames({"A"}), "A");
    EXPECT_EQ(ZVArtistDetailView::joinedNames({"A", "B"}), "A and B");
    EXPECT_EQ(ZVArtistDetailView::joinedNames({"A", "B", "C"}), "A, B and C");

    // A wide picture loses its sides equally, a tall one its top and bottom.
    for (const QSize size : {QSize(300, 62), QSize(85, 400)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const bool wide = size.width() > size.height();
        // One blue stripe at each end that the crop must cut off.
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < (wide ? size.height() : size.width()); ++j) {
                const QPoint first = wide ? QPoint(i, j) : QPoint(j, i);
                const QPoint last = wide ? QPoint(size.width() - 1 - i, j)
                                         : QPoint(j, size.height() - 1 - i);
                picture.setPixelColor(first, Qt::blue);
                picture.setPixelColor(last, Qt::blue);
            }
        }
        const QImage cropped = ZVArtistDetailView::filledAndCropped(picture, {85, 62});
        EXPECT_EQ(cropped.size(), QSize(85, 62));
        EXPECT_EQ(cropped.pixelColor(0, 0), QColor(Qt::red)) << size.width();
        EXPECT_EQ(cropped.pixelColor(84, 61), QColor(Qt::red)) << size.width();
    }

    ZVArtistDetailView header;
    header.resize(400, 80);
    header.show();
    header.setName(QString(200, QLatin1Char('W')));
    EXPECT_LE(header.artistLabel()->geometry().right(), 400 - ZVArtistDetailView::kRightMargin);
    LFMArtistList artists;
    for (const char *name : {"First Name", "Second Name", "Third Name", "Fourth Name"}) {
        artists.append(std::make_shared<LFMArtist>());
        artists.last()->setName(QString::fromLatin1(name));
    }
    header.setSimilarArtists(artists);
    EXPECT_FALSE(header.similarArtistsButton()->isHidden());
    EXPECT_LE(header.similarArtistsButton()->geometry().right(),
              400 - ZVArtistDetailView::kRightMargin);
    std::unique_ptr<QMenu> menu(header.similarArtistsMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->title(), "Similar Artists");
    header.resize(400, 120);
    EXPECT_EQ(header.imageView()->geometry().top(), (120 - 62) / 2);
    header.setSimilarArtists({});
    EXPECT_TRUE(header.similarArtistsButton()->isHidden());
    EXPECT_TRUE(header.similarArtistsLabel()->isHidden());
}

// The artist page

TEST_F(ArtistPagesTest, ArtistPageWithAStorePictureNeverAsksLastFmForPictures)
{
    QWidget window;
    ZVArtistController page;
    show(window, page, {900, 520});
    // A performer without a store picture first, then one with.
    page.setPerformer(performerFixture("withoutStorePicture"));
    waitForArtist(page);
    // The page's own request; the information section asks once it comes on screen.
    ZV_WAIT_UNTIL(lastFmRequests("artist.getimages") == 1);
    clickSection(page, QStringLiteral("Info"));
    ZV_WAIT_UNTIL(lastFmRequests("artist.getimages") == 2);
    store().clearRequests();
    page.setPerformer(performerFixture("withStorePicture"));
    EXPECT_FALSE(page.bioButton()->isEnabled());
    EXPECT_TRUE(page.detailView()->similarArtists().isEmpty());
    waitForArtist(page);
    ZV_WAIT_UNTIL(page.detailView()->similarArtists().size() == 4);
    EXPECT_EQ(lastFmRequests("artist.getinfo"), 1);
    // Only the information section's cover flow asks for pictures: its request may come after
    // the page's own answers, and no second one follows.
    ZV_WAIT_UNTIL(lastFmRequests("artist.getimages") >= 1);
    zv::test::spinEventLoop(200ms);
    EXPECT_EQ(lastFmRequests("artist.getimages"), 1);
    EXPECT_FALSE(page.trackmoorImageUnavailable());
    EXPECT_TRUE(page.bioButton()->isEnabled());
    // The information section is offered once the component holds the artist.
    EXPECT_EQ(page.infoController()->artist(), page.lfmArtist());
    EXPECT_TRUE(sectionTags(page.selectionBar()).contains("1005"));
    EXPECT_EQ(page.detailView()->name(), page.performer()->name());

    // The same performer again asks nothing.
    store().clearRequests();
    page.setPerformer(performerFixture("withStorePicture"));
    zv::test::spinEventLoop(100ms);
    // (The lists' covers may still be loading.)
    for (const zv::test::RecordedRequest &request : store().requests()) {
        EXPECT_NE(request.path, "/catalog/tracks");
        EXPECT_NE(request.path, kLastFmPath);
    }
}

TEST_F(ArtistPagesTest, ArtistPageWithoutStorePictureTakesLastFmsOrTheDefault)
{
    ZVArtistController page;
    page.setPerformer(performerFixture("withoutStorePicture"));
    ZV_WAIT_UNTIL(page.trackmoorImageUnavailable() && !page.detailView()->image().isNull()
                  && page.detailView()->image().width() == 300);

    page.setPerformer(performerFixture("withoutAnyPicture"));
    const QImage fallback = zvArtistImage("artist_default_image");
    ZV_WAIT_UNTIL(page.detailView()->image() == fallback);
    // Once per performer, the page's: the information section, never on screen, asks nothing.
    EXPECT_EQ(lastFmRequests("artist.getimages"), 2);
}

TEST_F(ArtistPagesTest, ArtistPageSectionsAndStatus)
{
    ZVArtistController page;
    page.setPerformer(performerFixture("withStorePicture"));
    waitForArtist(page);
    EXPECT_EQ(sectionTitles(page.selectionBar()),
              (QStringList{"Top Downloads", "Featured", "Releases", "Tracks", "Info"}));
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVArtistController::kTracksTag));
    page.sectionSelected(page.selectionBar());
    const int count = page.trackAccessor()->resultCount();
    EXPECT_EQ(page.status(), QStringLiteral("%1 - %2 %3 (Page 1 of %4)")
                                 .arg(page.performer()->name())
                                 .arg(count)
                                 .arg(count == 1 ? "Track" : "Tracks")
                                 .arg(page.trackAccessor()->totalPages()));
    EXPECT_TRUE(page.itemsPerPageControl()->isEnabled());
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVArtistController::kInfoTag));
    page.sectionSelected(page.selectionBar());
    EXPECT_EQ(page.status(), page.performer()->name());
    EXPECT_FALSE(page.itemsPerPageControl()->isEnabled());

    // Performer details without top downloads or featured releases leave Releases and Tracks.
    zv::test::SampleStoreSwitch sw;
    sw.path = QStringLiteral("/en-US/xml/content/artist/detail/*");
    sw.body = QByteArray("<?xml version=\"1.0\"?><response><msg type=\"success\"/>"
                         "<result count=\"1\" perPage=\"1\" page=\"1\"><document>"
                         "<performer id=\"299999\" ref=\"Artist\"><name>Bare</name></performer>"
                         "</document></result></response>");
    ASSERT_TRUE(store().addSwitch(sw));
    page.setPerformer(stub<ZVPerformer>(299999, QStringLiteral("Bare")));
    ZV_WAIT_UNTIL(page.tasks().isEmpty() && page.hasFetchContentFinished());
    EXPECT_EQ(sectionTitles(page.selectionBar()), (QStringList{"Releases", "Tracks"}));
}

// A list that fills takes the focus, unless its page does not make its view active by itself
// (embedded beside a field the user types into): typing then goes on into the field.
TEST_F(ArtistPagesTest, FilledListsTakeTheFocusOnlyOnAPageThatMakesItsViewActive)
{
    const struct
    {
        const char *label;
        bool makesViewActive;
    } cases[] = {{"a page of its own", true}, {"an embedded page", false}};
    for (const auto &c : cases) {
        QWidget window;
        auto *field = new QLineEdit(&window);
        ZVArtistController page;
        page.setAutomaticallyMakeViewActive(c.makesViewActive);
        show(window, page, {960, 560});
        window.layout()->addWidget(field);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << c.label;
        zv::test::clickThroughWindow(field, field->rect().center(), Qt::LeftButton);
        ZV_WAIT_UNTIL(field->hasFocus());

        page.setPerformer(performerFixture("withStorePicture"));
        zv::test::typeThroughWindow(field, QStringLiteral("deep"));
        ZV_WAIT_UNTIL(page.hasFetchContentFinished());
        ASSERT_FALSE(page.releasesController()->releases().isEmpty()) << c.label;
        const QString typedBefore = field->text();
        zv::test::typeThroughWindow(field, QStringLiteral("house"));
        if (c.makesViewActive) {
            EXPECT_EQ(QApplication::focusWidget(), page.releasesController()->releasesTableView())
                << c.label;
            EXPECT_EQ(field->text(), typedBefore) << c.label;
        } else {
            EXPECT_EQ(QApplication::focusWidget(), field) << c.label;
            EXPECT_EQ(field->text(), QStringLiteral("deephouse")) << c.label;
        }
    }
}

TEST_F(ArtistPagesTest, WithoutALastFmKeyTheInfoSectionSaysSoUntilAKeyIsSet)
{
    auto &defaults = zv::UserDefaults::standard();
    const QString key = defaults.stringForKey(LFMAccessor::kApiKeyKey);
    defaults.setString(QString(), LFMAccessor::kApiKeyKey);
    QWidget window;
    ZVArtistController page;
    show(window, page, {900, 600});
    page.setPerformer(performerFixture("withStorePicture"));
    ZV_WAIT_UNTIL(page.tasks().isEmpty() && page.hasFetchContentFinished()
                  && page.isLastFmNotSetUp());
    // No error in the bottom bar: the Info section says it, in its place.
    EXPECT_TRUE(app.errors.isEmpty());
    EXPECT_TRUE(sectionTitles(page.selectionBar()).contains(QStringLiteral("Info")));
    ASSERT_TRUE(page.selectionBar()->selectSectionWithTag(ZVArtistController::kInfoTag));
    page.sectionSelected(page.selectionBar());
    ZVController *note = page.lastFmNotSetUpSection();
    ZV_WAIT_UNTIL(note->view()->isVisible());
    EXPECT_TRUE(note->view()->findChild<QLabel *>()->text().contains(QStringLiteral("API key")));
    shoot(window, QStringLiteral("artist-info-without-key.png"));
    EXPECT_EQ(lastFmRequests("artist.getinfo"), 0);

    // A key set meanwhile (in the preferences) brings the information in.
    defaults.setString(key, LFMAccessor::kApiKeyKey);
    waitForArtist(page);
    EXPECT_FALSE(page.isLastFmNotSetUp());
    ZV_WAIT_UNTIL(page.infoController()->view()->isVisible());
    EXPECT_FALSE(note->view()->isVisible());
    EXPECT_EQ(page.infoController()->artist(), page.lfmArtist());
    EXPECT_TRUE(app.errors.isEmpty());
}

TEST_F(ArtistPagesTest, FollowingGoesThroughTheOfInterestStore)
{
    ZVArtistController page;
    const ZVPerformerPtr followed = performerFixture("withStorePicture", 0);
    page.setPerformer(followed);
    EXPECT_FALSE(page.followButton()->isChecked());
    page.followButton()->click();
    EXPECT_EQ(followed->relevance(), 2);
    page.setPerformer(performerFixture("withStorePicture", 1));
    EXPECT_FALSE(page.followButton()->isChecked());
    page.setPerformer(followed);
    EXPECT_TRUE(page.followButton()->isChecked());
    page.followButton()->click();
    EXPECT_NE(followed->relevance(), 2);
}

TEST_F(ArtistPagesTest, SimilarArtistsAreLookedUpInTheStore)
{
    QWidget window;
    ZVArtistController page;
    show(window, page, {900, 520});
    page.setPerformer(performerFixture("withStorePicture"));
    waitForArtist(page);
    ZV_WAIT_UNTIL(page.detailView()->similarArtists().size() == 4);
    for (const LFMArtistPtr &similar : page.detailView()->similarArtists()) {
        const bool missing = similar->name() == lastfm.value("missingSimilar").toString();
        page.artistDetailViewDidSelectSimilarArtist(page.detailView(), similar);
        ZV_WAIT_UNTIL(page.tasks().isEmpty());
        if (missing) {
            ASSERT_EQ(app.errors.size(), 1);
            EXPECT_EQ(app.errors.first().domain(), ZVErrorDomain);
            EXPECT_EQ(app.errors.first().code(), 1);
            EXPECT_EQ(app.errors.first().localizedDescription(), "Artist not found in Trackmoor");
        }
    }
    EXPECT_EQ(browser.shown.size(), 3);
}

TEST_F(ArtistPagesTest, BiographyWindowFollowsTheButtonAndThePage)
{
    auto *window = new QWidget;
    ZVArtistController page;
    show(*window, page, {900, 520});
    page.setPerformer(performerFixture("withStorePicture"));
    ZV_WAIT_UNTIL(page.bioButton()->isEnabled());
    page.bioButton()->click();
    ASSERT_TRUE(page.bioController());
    EXPECT_FALSE(page.bioButton()->isEnabled());
    EXPECT_EQ(page.bioController()->window()->windowTitle(), page.lfmArtist()->name());
    shoot(*page.bioController()->window(), QStringLiteral("artist-biography.png"));
    page.bioController()->close();
    EXPECT_FALSE(page.bioController());
    EXPECT_TRUE(page.bioButton()->isEnabled());

    // Leaving the window closes the biography.
    page.bioButton()->click();
    ASSERT_TRUE(page.bioController());
    QPointer<QWidget> bio = page.bioController()->window();
    window->layout()->removeWidget(page.view());
    page.view()->setParent(nullptr);
    EXPECT_FALSE(page.bioController());
    delete window;
}

// Each page's information section draws its own artist when it first comes on screen, and
// neither it nor the biography brings the web engine into the process.
TEST_F(ArtistPagesTest, TheInformationSectionsAndTheBiographyNeedNoWebEngine)
{
    const auto shownArtist = [](ZVArtistController &page) {
        auto *info = page.infoController()->findChild<ZVArtistInfoController *>();
        return info ? info->contentWebView()->toPlainText() : QString();
    };
    QWidget window;
    window.resize(900, 560);
    auto *layout = new QVBoxLayout(&window);
    auto first = std::make_unique<ZVArtistController>();
    auto second = std::make_unique<ZVArtistController>();
    layout->addWidget(first->view());
    layout->addWidget(second->view());
    second->view()->hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    first->setPerformer(performerFixture("withStorePicture", 0));
    second->setPerformer(performerFixture("withStorePicture", 1));
    waitForArtist(*first);
    waitForArtist(*second);
    EXPECT_TRUE(sectionTitles(first->selectionBar()).contains(QStringLiteral("Info")));
    EXPECT_TRUE(shownArtist(*first).isEmpty());

    clickSection(*first, QStringLiteral("Info"));
    ZV_WAIT_UNTIL(shownArtist(*first).contains(first->lfmArtist()->name()));
    first->view()->hide();
    second->view()->show();
    clickSection(*second, QStringLiteral("Info"));
    ZV_WAIT_UNTIL(shownArtist(*second).contains(second->lfmArtist()->name()));
    EXPECT_FALSE(shownArtist(*second).contains(first->lfmArtist()->name()));
    EXPECT_TRUE(shownArtist(*first).contains(first->lfmArtist()->name()));

    second->bioButton()->click();
    ASSERT_TRUE(second->bioController());
    auto *bio = second->bioController()->window()->findChild<ZVArtistHtmlView *>();
    ASSERT_TRUE(bio);
    EXPECT_TRUE(bio->toPlainText().contains(second->lfmArtist()->name()));
    EXPECT_FALSE(webEngineLoaded());
    second->bioController()->close();
    first.reset();
    EXPECT_TRUE(shownArtist(*second).contains(second->lfmArtist()->name()));
}

TEST_F(ArtistPagesTest, AReusedPageShowsNothingOfThePreviousPerformer)
{
    // Every Last.fm answer comes late, so the page moves on before the first arrives.
    zv::test::SampleStoreSwitch sw;
    sw.path = kLastFmPath;
    sw.delay = 0.4;
    sw.count = 1;
    ASSERT_TRUE(store().addSwitch(sw));
    ZVArtistController page;
    page.setPerformer(performerFixture("withStorePicture", 0));
    ZV_WAIT_UNTIL(lastFmRequests("artist.getinfo") == 1);
    page.setPerformer(performerFixture("withStorePicture", 1));
    waitForArtist(page);
    ZV_WAIT_UNTIL(!page.detailView()->similarArtists().isEmpty());
    zv::test::spinEventLoop(600ms);
    EXPECT_EQ(page.lfmArtist()->name(), page.performer()->name());
    EXPECT_EQ(page.infoController()->artist()->name(), page.performer()->name());
    EXPECT_EQ(page.detailView()->name(), page.performer()->name());
}

// Information and biography

TEST_F(ArtistPagesTest, BiographyEntersThePageThroughTheAllowList)
{
    struct Case
    {
        const char *bio;
        const char *expected;
    };
    const Case cases[] = {
        {"One<br>Two <b>bold</b> <em>e</em>", "One<br>Two <b>bold</b> <em>e</em>"},
        {"<p>Para</p><strong>s</strong><i>i</i>", "<p>Para</p><strong>s</strong><i>i</i>"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<img src=\"http://x/y.png\" onerror=\"z\">", "&lt;img src=&quot;http://x/y.png&quot; onerror=&quot;z&quot;&gt;"},
        {"<a href=\"javascript:alert(1)\">x</a>", "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x</a>"},
        {"<a href=\"file:///etc/passwd\">x</a>", "&lt;a href=&quot;file:///etc/passwd&quot;&gt;x</a>"},
        {"<a href=\"artist://Jon+Doe%C3%A9/x?y\">J</a>", "<a href=\"https://store-link.invalid/artist/Jon%20Doe%C3%A9\">J</a>"},
        {"<a href=\"label://Low+Orbit\">L</a>", "<a href=\"https://store-link.invalid/label/Low%20Orbit\">L</a>"},
        {"<a href=\"http://example.org/a?b=1&amp;c=2\" onclick=\"x\">w</a>", "<a href=\"http://example.org/a?b=1&amp;c=2\">w</a>"},
        {"Tom &amp; Jerry & more < less", "Tom &amp; Jerry &amp; more &lt; less"},
        {"<div style=\"x\">d</div>", "&lt;div style=&quot;x&quot;&gt;d&lt;/div&gt;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZVArtistHtml::sanitizedBio(QString::fromUtf8(c.bio)), QString::fromUtf8(c.expected))
            << c.bio;

    struct LinkCase
    {
        const char *href;
        const char *kind;
        const char *name;
    };
    for (const LinkCase &c : {LinkCase{"artist://A+B", "artist", "A B"},
                              LinkCase{"label://X%26Y#top", "label", "X&Y"},
                              LinkCase{"artist://Caf%C3%A9?x=1", "artist", "Café"},
                              LinkCase{"http://a/b", "", ""}}) {
        QString kind;
        EXPECT_EQ(ZVArtistHtml::linkName(QString::fromLatin1(c.href), &kind), QString::fromUtf8(c.name));
        EXPECT_EQ(kind, QString::fromLatin1(c.kind));
    }
    QString kind;
    EXPECT_EQ(ZVArtistHtml::storeLinkName(QUrl(ZVArtistHtml::storeLink("artist", "Mixed Case É")),
                                          &kind),
              "Mixed Case É");
    EXPECT_EQ(kind, "artist");

    // Names are text in the page, whatever they hold.
    auto artist = std::make_shared<LFMArtist>();
    artist->setName(QStringLiteral("<b>Bold</b> & Co"));
    const QString page = ZVArtistHtml::bioPage(artist);
    EXPECT_TRUE(page.contains("&lt;b&gt;Bold&lt;/b&gt; &amp; Co"));
    EXPECT_FALSE(page.contains("<b>Bold</b>"));
}

TEST_F(ArtistPagesTest, InformationRendersAsAnswersArriveAndFollowsThePictures)
{
    QWidget window;
    ZVArtistInfoController info;
    show(window, info, {800, 500});
    auto artist = std::make_shared<LFMArtist>();
    artist->setName(lastfm.value("loneObjects").toString());
    info.setArtist(artist);
    // The first rendering holds empty lists.
    EXPECT_TRUE(info.renderedHtml().contains("No upcoming events."));
    EXPECT_TRUE(info.renderedHtml().contains("No similar artists known."));
    ZV_WAIT_UNTIL(info.images().size() == 1 && info.events().size() == 1
                  && info.similarArtists().size() == 1);
    EXPECT_FALSE(info.splitView()->isCollapsibleSubviewCollapsed());
    EXPECT_TRUE(info.renderedHtml().contains("Berlin, Germany"));
    ZV_WAIT_UNTIL(!info.images().first()->representation().isNull());
    EXPECT_TRUE(info.hasLoadedImageRepresentations());

    // An artist without pictures collapses the pane.
    const QString without = QString::number(lastfm.value("withoutAnyPicture").toArray().first().toInteger());
    Collector collector;
    ZVArtistAccessor details(&collector, false, false);
    details.performerDetails(stub<ZVPerformer>(without.toLongLong()));
    ASSERT_EQ(collector.results.size(), 1);
    auto second = std::make_shared<LFMArtist>();
    second->setName(zvObjectFromVariant<ZVPerformer>(collector.results.first())->name());
    info.setArtist(second);
    ZV_WAIT_UNTIL(lastFmRequests("artist.getimages") == 2 && info.events().size() == 3);
    ZV_WAIT_UNTIL(info.splitView()->isCollapsibleSubviewCollapsed());
    EXPECT_TRUE(info.images().isEmpty());
}

TEST_F(ArtistPagesTest, InformationScreenshot)
{
    QWidget window;
    ZVArtistInfoController info;
    show(window, info, {900, 560});
    auto artist = std::make_shared<LFMArtist>();
    artist->setName(fixtures.value("searchPerformer").toObject().value("query").toString());
    LFMAccessor lookup(nullptr);
    // The artist with its biography, as the artist page hands it over.
    struct Taker : QObject, LFMAccessorDelegate
    {
        void lfmAccessorDidFinish(LFMAccessor *, const QVariant &r) override
        {
            artist = r.value<LFMArtistPtr>();
        }
        void lfmAccessorDidFail(LFMAccessor *, const zv::Error &) override {}
        LFMArtistPtr artist;
    } taker;
    lookup.setDelegate(&taker);
    lookup.artistWithName(artist->name());
    ZV_WAIT_UNTIL(taker.artist);
    info.setArtist(taker.artist);
    ZV_WAIT_UNTIL(info.images().size() == 2 && info.events().size() == 3
                  && info.similarArtists().size() == 4);
    ZV_WAIT_UNTIL(!info.images().first()->representation().isNull());
    zv::test::spinEventLoop(600ms);
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = zv::test::screenshotFolder();
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/artist-info.png")));
}

TEST_F(ArtistPagesTest, LinksInTheInformationPage)
{
    QWidget window;
    ZVArtistInfoController info;
    show(window, info, {800, 500});
    TabRecorder tab;
    info.setDelegate(&tab);
    const QString known = fixtures.value("searchPerformer").toObject().value("query").toString();

    info.openLink(QUrl(ZVArtistHtml::storeLink(QStringLiteral("artist"), known)));
    ZV_WAIT_UNTIL(tab.finished == 1);
    ASSERT_EQ(browser.shown.size(), 1);
    EXPECT_EQ(browser.shown.first()->name(), known);

    info.openLink(QUrl(ZVArtistHtml::storeLink(QStringLiteral("label"), "No Such Label Anywhere")));
    ZV_WAIT_UNTIL(tab.finished == 2);
    ASSERT_EQ(app.errors.size(), 1);
    EXPECT_EQ(app.errors.first().localizedDescription(), "Label not found in Trackmoor");

    info.openLink(QUrl("http://example.org/page"));
    info.openLink(QUrl("file:///etc/passwd"));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://example.org/page")}));
}

// Links clicked with the mouse in the page of either view: an artist or a label searches the
// store and opens the match, a web link opens outside; the page stays where it is.
TEST_F(ArtistPagesTest, LinksClickedInTheInformationAndBiographyPages)
{
    auto artist = std::make_shared<LFMArtist>();
    artist->setName(fixtures.value("searchPerformer").toObject().value("query").toString());
    const QString known = artist->name();
    // A biography as Last.fm's rewriting leaves it, with one link of each kind.
    artist->setBio(QStringLiteral("With <a href=\"artist://%1\">%2</a> on "
                                  "<a href=\"label://No+Such+Label+Anywhere\">a label</a>; "
                                  "<a href=\"http://example.org/page\">the web</a>.")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(known)), known));

    QWidget window;
    ZVArtistInfoController info;
    show(window, info, {800, 500});
    TabRecorder tab;
    info.setDelegate(&tab);
    info.setArtist(artist);
    ZV_WAIT_UNTIL(info.events().size() > 0 && info.similarArtists().size() > 0);
    ZVArtistBioController bio(artist);
    bio.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bio.window()));

    struct Case
    {
        const char *view;
        QTextBrowser *page;
    };
    for (const Case &c : {Case{"information", info.contentWebView()},
                          Case{"biography", bio.contentWebView()}}) {
        SCOPED_TRACE(c.view);
        const QString text = c.page->toPlainText();
        browser.shown.clear();
        app.errors.clear();
        opened.clear();

        ASSERT_TRUE(clickLink(c.page, QStringLiteral("/artist/")));
        ZV_WAIT_UNTIL(browser.shown.size() == 1);
        EXPECT_EQ(browser.shown.first()->name(), known);

        // The biography's alert runs its own loop over the window: a timer reads and closes it.
        QString alerted;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&alerted] {
            QWidget *alert = QApplication::activeModalWidget();
            auto *ok = alert ? alert->findChild<QAbstractButton *>() : nullptr;
            if (!ok)
                return;
            for (const QLabel *label : alert->findChildren<QLabel *>())
                alerted += label->text();
            ok->click();
        });
        closer.start(50);
        ASSERT_TRUE(clickLink(c.page, QStringLiteral("/label/No%20Such")));
        if (c.page == info.contentWebView()) {
            ZV_WAIT_UNTIL(app.errors.size() == 1);
            EXPECT_EQ(app.errors.first().localizedDescription(), "Label not found in Trackmoor");
        } else {
            ZV_WAIT_UNTIL(alerted.contains("Label not found in Trackmoor"));
        }
        closer.stop();

        ASSERT_TRUE(clickLink(c.page, QStringLiteral("http://example.org/page")));
        ZV_WAIT_UNTIL(!opened.isEmpty());
        EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://example.org/page")}));
        EXPECT_EQ(c.page->toPlainText(), text);
        EXPECT_TRUE(c.page->source().isEmpty());
    }
    // The events' and the similar artists' links of the information page.
    opened.clear();
    ASSERT_TRUE(clickLink(info.contentWebView(), info.events().first()->url()));
    ZV_WAIT_UNTIL(!opened.isEmpty());
    EXPECT_EQ(opened.first(), QUrl(info.events().first()->url()));
    browser.shown.clear();
    const int finished = tab.finished;
    ASSERT_TRUE(clickLink(info.contentWebView(),
                          ZVArtistHtml::storeLink(QStringLiteral("artist"),
                                                  info.similarArtists().first()->name())));
    ZV_WAIT_UNTIL(tab.finished == finished + 1);
    EXPECT_EQ(tab.started, tab.finished);

    // Links the handler gives to nobody.
    info.openLink(QUrl("file:///etc/passwd"));
    info.openLink(QUrl("javascript:alert(1)"));
    EXPECT_EQ(opened.size(), 1);
}

// The view runs no script, reads no file and loads nothing from outside; its own resources
// still resolve.
TEST_F(ArtistPagesTest, ThePageReadsNothingOutsideItself)
{
    ZVArtistHtmlView view;
    view.resize(600, 400);
    view.showHtml(QStringLiteral("<html><body><script>document.title='ran'</script>"
                                 "<img src='file:///etc/passwd'><img src='../../../etc/passwd'>"
                                 "<img src='http://127.0.0.1:1/x.png'><p>text</p></body></html>"));
    EXPECT_TRUE(view.toPlainText().endsWith(QStringLiteral("text")));
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("document.title")));
    for (const char *name : {"file:///etc/passwd", "../../../etc/passwd", "/etc/passwd",
                             "http://127.0.0.1:1/x.png", "qrc:/html/welcome/index.html",
                             "qrc://other/html/artist/info.html"})
        EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl(name)).isValid()) << name;
    EXPECT_TRUE(view.loadResource(QTextDocument::StyleSheetResource, QUrl("artist.css")).isValid());
}

// Screenshots

TEST_F(ArtistPagesTest, ArtistPageScreenshot)
{
    QWidget window;
    ZVArtistController page;
    show(window, page, {960, 560});
    page.showBrowserSpacer();
    page.setPerformer(performerFixture("withStorePicture"));
    waitForArtist(page);
    ZV_WAIT_UNTIL(!page.detailView()->similarArtists().isEmpty());
    zv::test::spinEventLoop(300ms);
    shoot(window, QStringLiteral("artist-page.png"));
}

TEST_F(ArtistPagesTest, LabelPageScreenshot)
{
    QWidget window;
    ZVLabelController page;
    TabRecorder tab;
    page.setDelegate(&tab);
    show(window, page, {960, 520});
    const qint64 id = fixtures.value("labels").toArray().first().toInteger();
    page.setLabel(stub<ZVLabel>(id, QStringLiteral("Label")));
    ZV_WAIT_UNTIL(tab.finished == 1);
    zv::test::spinEventLoop(300ms);
    shoot(window, QStringLiteral("label-page.png"));
}

} // namespace
