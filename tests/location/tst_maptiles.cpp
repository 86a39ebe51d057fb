#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "eventwait.h"
#include "geomap.h"
#include "geoserviceplugin.h"
#include "maptestkit.h"
#include "paintedparts.h"
#include "residentmemory.h"
#include "settingmanager.h"
#include "settings.h"
#include "tilestore.h"
#include "tileroutes.h"

namespace {

const QSize kViewport(600, 400);
const QString kSatellite = QStringLiteral("satellite");

// The warnings of the map layer, collected instead of printed.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "zelka.location") == 0) {
        g_warnings.append(message);
        return;
    }
    g_previousHandler(type, context, message);
}

QString tilePath(const QString &type, int z, int x, int y)
{
    return QStringLiteral("/tiles/%1/%2/%3/%4.png").arg(type).arg(z).arg(x).arg(y);
}

int countOf(const QStringList &list, const QString &item)
{
    return int(list.count(item));
}

} // namespace

// Tiles of a shown map against the local test server: exactly the tiles the view needs,
// nothing while hidden, none above the source's highest level, refetched after clearData,
// taken from a folder without a server, a failing source logged once, a silent or absent
// server never holding up the map, a tile that never ends failing at the size limit, and
// a bounded cache.
class TestMapTiles : public QObject
{
    Q_OBJECT

private:
    TileServerProbe m_probe;
    std::unique_ptr<QQuickWindow> m_window;
    GeoServicePlugin *m_plugin = nullptr;
    GeoMap *m_map = nullptr;
    // Each test's tile addresses carry a run of their own.
    QString m_run;
    int m_runs = 0;

    // A map of the viewport's size in a window not yet shown, satellite type active.
    void makeMap(const QByteArray &source, const QGeoCoordinate &center, qreal zoom)
    {
        m_window.reset(new QQuickWindow);
        m_window->resize(kViewport);
        m_plugin = new GeoServicePlugin(m_window.get());
        auto *parameter = new GeoPluginParameter(m_plugin);
        parameter->setName(QStringLiteral("map.source"));
        parameter->setValue(QString::fromUtf8(source));
        m_plugin->addParameter(parameter);
        m_plugin->setName(QStringLiteral("amap"));
        m_map = new GeoMap(m_window->contentItem());
        m_map->setSize(kViewport);
        m_map->setPlugin(m_plugin);
        m_map->setMaximumZoomLevel(19);
        m_map->setCenter(center);
        m_map->setZoomLevel(zoom);
        if (m_plugin->mapTypes().size() > 1)
            m_map->setActiveMapType(m_plugin->mapTypes().at(1));
    }

    void show()
    {
        m_probe.clearLog();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The tiles of one type that cover the viewport on a flat map, worked out from the
    // coordinate alone.
    static QStringList expectedTiles(const QString &type, const QGeoCoordinate &center, double zoom)
    {
        const int level = int(std::floor(zoom));
        const double scale = std::pow(2.0, zoom - level);
        const double world = 256.0 * std::pow(2.0, level);
        const double latitude = qDegreesToRadians(center.latitude());
        const double cx = (center.longitude() + 180.0) / 360.0 * world;
        const double cy = (1.0 - std::asinh(std::tan(latitude)) / M_PI) / 2.0 * world;
        const double halfWidth = kViewport.width() / 2.0 / scale;
        const double halfHeight = kViewport.height() / 2.0 / scale;
        const int columns = 1 << level;
        QStringList paths;
        for (int y = int(std::floor((cy - halfHeight) / 256)); y <= int(std::floor((cy + halfHeight) / 256)); ++y) {
            for (int x = int(std::floor((cx - halfWidth) / 256)); x <= int(std::floor((cx + halfWidth) / 256)); ++x) {
                const QString path = tilePath(type, level, (x % columns + columns) % columns, y);
                if (!paths.contains(path))
                    paths.append(path);
            }
        }
        return paths;
    }

    bool fetchedAll(const QStringList &paths) const
    {
        const QStringList fetched = m_probe.tilePaths(m_run);
        for (const QString &path : paths) {
            if (!fetched.contains(path))
                return false;
        }
        return true;
    }

    QColor pixelAt(const QPointF &point) const { return m_window->grabWindow().pixelColor(point.toPoint()); }

    // The window's pixels from world pixel (left, top) on at a level, from the server's own
    // drawing over the window's colour.
    static QImage worldView(const QString &type, int level, int left, int top)
    {
        QImage view(kViewport, QImage::Format_RGB32);
        view.fill(QQuickWindow().color());
        QPainter painter(&view);
        const int size = TileRoutes::kTileSize;
        const auto tileOf = [size](int pixel) { return int(std::floor(double(pixel) / size)); };
        for (int ty = tileOf(top); ty <= tileOf(top + kViewport.height()); ++ty) {
            for (int tx = tileOf(left); tx <= tileOf(left + kViewport.width()); ++tx)
                painter.drawImage(tx * size - left, ty * size - top, TileRoutes::tile(type, level, tx, ty));
        }
        return view;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_probe.start(&error), qPrintable(error));
        g_previousHandler = qInstallMessageHandler(collectWarnings);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        m_run = QString::number(++m_runs);
        g_warnings.clear();
        m_probe.server().reset();
        Settings *settings = SettingManager::instance()->settings();
        settings->setHost(m_probe.server().host());
        settings->setPort(QString::number(m_probe.server().httpPort()));
    }

    void cleanup()
    {
        m_window.reset();
        m_map = nullptr;
        m_plugin = nullptr;
    }

    void tileRouteDrawsEachTypeAndRefusesTheRest()
    {
        QNetworkAccessManager network;
        auto get = [&](const QString &path, QByteArray *body) {
            QNetworkReply *reply = network.get(QNetworkRequest(m_probe.server().url(path)));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(kEventWaitMs);
            *body = reply->readAll();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            return status;
        };
        QByteArray body;
        for (const QString &type : {QStringLiteral("satellite"), QStringLiteral("street"), QStringLiteral("hybrid")}) {
            QCOMPARE(get(tilePath(type, 3, 7, 2), &body), 200);
            const QImage picture = QImage::fromData(body, "PNG");
            QCOMPARE(picture.size(), QSize(256, 256));
            QCOMPARE(picture.hasAlphaChannel(), type == QLatin1String("street"));
            QCOMPARE(picture.pixel(128, 128), TileRoutes::groundColour(type, 3, 7, 2).rgba());
        }
        // Neighbours look different; the street layer's ground is clear, its roads are not.
        const QImage here = TileRoutes::tile(kSatellite, 10, 500, 300);
        QVERIFY(here.pixelColor(128, 128) != TileRoutes::tile(kSatellite, 10, 501, 300).pixelColor(128, 128));
        QVERIFY(here != TileRoutes::tile(kSatellite, 10, 500, 301));
        const QImage street = TileRoutes::tile(QStringLiteral("street"), 10, 500, 300);
        QCOMPARE(street.pixelColor(128, 128).alpha(), 0);
        int roadPixels = 0;
        for (int y = 0; y < 256; ++y)
            roadPixels += street.pixel(128, y) == TileRoutes::roadColour().rgba() ? 1 : 0;
        QVERIFY(roadPixels >= 8);

        for (const QString &path : {tilePath(kSatellite, 3, 8, 0), tilePath(kSatellite, 3, 0, 8),
                                    tilePath(kSatellite, TileRoutes::kMaximumZoom + 1, 0, 0),
                                    QStringLiteral("/tiles/moon/1/0/0.png"), QStringLiteral("/tiles/satellite/1/0/0.jpg"),
                                    QStringLiteral("/tiles/satellite/1/0.png")})
            QVERIFY2(get(path, &body) == 404, qPrintable(path));
    }

    void fetchesExactlyTheTilesInView_data()
    {
        QTest::addColumn<QGeoCoordinate>("center");
        QTest::addColumn<double>("zoom");
        QTest::newRow("whole level") << QGeoCoordinate(39.9087, 116.3975) << 12.0;
        QTest::newRow("between levels") << QGeoCoordinate(39.9087, 116.3975) << 12.5;
        QTest::newRow("low level") << QGeoCoordinate(-33.86, 151.21) << 3.3;
        QTest::newRow("highest level") << QGeoCoordinate(31.2304, 121.4737) << 19.0;
    }

    void fetchesExactlyTheTilesInView()
    {
        QFETCH(QGeoCoordinate, center);
        QFETCH(double, zoom);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, zoom);
        show();
        const QStringList expected = expectedTiles(kSatellite, center, zoom);
        QTRY_VERIFY2_WITH_TIMEOUT(fetchedAll(expected), qPrintable(m_probe.tilePaths(m_run).join(QLatin1Char(' '))), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->tileStore()->cachedCount(), int(expected.size()), kEventWaitMs);
        QTest::qWait(300); // room for a stray request to show
        QStringList fetched = m_probe.tilePaths(m_run);
        fetched.sort();
        QStringList wanted = expected;
        wanted.sort();
        QCOMPARE(fetched, wanted);
        QVERIFY(g_warnings.isEmpty());
    }

    // A map inside a hidden item (a page built but not shown) asks for nothing, also when
    // it moves; shown, it asks for its view at that moment only; hidden again, it gives up
    // what is still on its way.
    void fetchesOnlyWhileShown()
    {
        const QGeoCoordinate away(0.5, 0.5);
        const QGeoCoordinate center(31.2304, 121.4737);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), away, 12);
        auto *page = new QQuickItem(m_window->contentItem());
        page->setVisible(false);
        m_map->setParentItem(page);
        QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), kEventWaitMs);
        m_map->setCenter(center);
        m_map->setZoomLevel(13);
        frames.clear();
        m_map->setBearing(10);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), kEventWaitMs);
        QTest::qWait(300); // room for a stray request to show
        QVERIFY2(m_probe.tilePaths(m_run).isEmpty(), qPrintable(m_probe.tilePaths(m_run).join(QLatin1Char(' '))));

        m_map->setBearing(0);
        page->setVisible(true);
        const QStringList expected = expectedTiles(kSatellite, center, 13);
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expected), kEventWaitMs);
        QTest::qWait(300);
        QStringList fetched = m_probe.tilePaths(m_run);
        fetched.sort();
        QStringList wanted = expected;
        wanted.sort();
        QCOMPARE(fetched, wanted);

        const QPoint tile = m_probe.tileAt(center, 15);
        TestServerFault never;
        never.neverAnswer = true;
        m_probe.server().setFault(tilePath(kSatellite, 15, tile.x(), tile.y()), never);
        m_map->setZoomLevel(15);
        const TileKey centreKey{1, 15, tile.x(), tile.y()};
        TileStore *store = m_plugin->tileStore();
        QTRY_VERIFY_WITH_TIMEOUT(store->isFetching(centreKey), kEventWaitMs);
        page->setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isFetching(centreKey), kEventWaitMs);
        QVERIFY(g_warnings.isEmpty());
    }

    void neverAboveTheSourcesHighestLevel()
    {
        const QGeoCoordinate center(39.9087, 116.3975);
        makeMap(TileServerProbe::mapSourceJson(15, m_run), center, 18);
        QCOMPARE(m_map->zoomLevel(), 15.0);
        QCOMPARE(m_map->maximumZoomLevel(), 15.0);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expectedTiles(kSatellite, center, 15)), kEventWaitMs);
        m_map->setZoomLevel(17.5);
        m_map->setBearing(40);
        m_map->setTilt(50);
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.tilePaths(m_run).size() > expectedTiles(kSatellite, center, 15).size(), kEventWaitMs);
        QTest::qWait(300);
        for (const QString &path : m_probe.tilePaths(m_run))
            QVERIFY2(path.startsWith(QLatin1String("/tiles/satellite/15/")), qPrintable(path));
    }

    void clearDataFetchesAgain()
    {
        const QGeoCoordinate center(22.5431, 114.0579);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, 14);
        show();
        const QStringList expected = expectedTiles(kSatellite, center, 14);
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->tileStore()->cachedCount(), int(expected.size()), kEventWaitMs);
        m_probe.clearLog();
        m_map->clearData();
        QCOMPARE(m_plugin->tileStore()->cachedCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expected), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->tileStore()->cachedCount(), int(expected.size()), kEventWaitMs);
        QCOMPARE(m_probe.tilePaths(m_run).size(), expected.size());
    }

    void takesTilesFromAFolderWithoutAServer()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(39.9087, 116.3975), 13);
        const QGeoCoordinate center = m_probe.tileCentre(13, tile.x(), tile.y());
        for (int dx = -2; dx <= 2; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                QDir().mkpath(folder.filePath(QStringLiteral("13/%1").arg(tile.x() + dx)));
                QVERIFY(TileRoutes::tile(kSatellite, 13, tile.x() + dx, tile.y() + dy)
                            .save(folder.filePath(QStringLiteral("13/%1/%2.png").arg(tile.x() + dx).arg(tile.y() + dy))));
            }
        }
        SettingManager::instance()->settings()->setPort(QStringLiteral("1")); // nothing there
        const QByteArray source = "{\"mapTypes\": [{\"style\": \"StreetMap\", \"url\": \"file:///nowhere/{z}/{x}/{y}.png\"},"
            "{\"style\": \"SatelliteMapDay\", \"url\": \"" + QUrl::fromLocalFile(folder.path()).toString().toUtf8()
                                  + "/{z}/{x}/{y}.png\"}]}";
        makeMap(source, center, 13);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300, 200)), TileRoutes::groundColour(kSatellite, 13, tile.x(), tile.y())), kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300 + 256, 200)),
                                                TileRoutes::groundColour(kSatellite, 13, tile.x() + 1, tile.y())), kEventWaitMs);
        QVERIFY(m_probe.tilePaths(m_run).isEmpty());
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    }

    void failedTileIsLoggedOnceAndLeavesAGap()
    {
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(30.2741, 120.1551), 15);
        const QGeoCoordinate center = m_probe.tileCentre(15, tile.x(), tile.y());
        const QString broken = tilePath(kSatellite, 15, tile.x() + 1, tile.y());
        TestServerFault fault;
        fault.status = 500;
        fault.body = "broken";
        m_probe.server().setFault(broken, fault);
        // A full address with a key in its query and a user, as commercial tile services have.
        const QByteArray address = "http://reader:pass@127.0.0.1:" + QByteArray::number(m_probe.server().httpPort())
                                   + "/tiles/satellite/{z}/{x}/{y}.png?key=secret&run=" + m_run.toUtf8();
        makeMap("{\"mapTypes\": [{\"style\": \"StreetMap\", \"url\": \"/tiles/street/{z}/{x}/{y}.png\"},"
                "{\"style\": \"SatelliteMapDay\", \"url\": \"" + address + "\"}]}",
                center, 15);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expectedTiles(kSatellite, center, 15)), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(g_warnings.size(), 1, kEventWaitMs);
        const QString warning = g_warnings.first();
        // It names the map type, its address template without user and key, why and where.
        const QString where = QStringLiteral("http://127.0.0.1:%1/tiles/satellite/{z}/{x}/{y}.png?key=***&run=***")
                                  .arg(m_probe.server().httpPort());
        QVERIFY2(warning.contains(QStringLiteral("\"SatelliteMapDay\" gets no tiles from ") + where), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("HTTP 500")), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("tile 15/%1/%2").arg(tile.x() + 1).arg(tile.y())), qPrintable(warning));
        QVERIFY2(!warning.contains(QStringLiteral("secret")) && !warning.contains(QStringLiteral("pass")), qPrintable(warning));

        // Moves that keep the tile in view neither fetch nor log it again.
        for (int i = 0; i < 5; ++i) {
            m_map->pan(2, 1);
            m_map->pan(-2, -1);
            QTest::qWait(50);
        }
        QTest::qWait(300);
        QCOMPARE(countOf(m_probe.tilePaths(m_run), broken), 1);
        QCOMPARE(g_warnings.size(), 1);
        // Its place shows what lies below the map (the window's white), its neighbour its tile.
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300, 200)), TileRoutes::groundColour(kSatellite, 15, tile.x(), tile.y())), kEventWaitMs);
        QVERIFY(similarColours(pixelAt(QPointF(300 + 256, 200)), Qt::white));

        // Out of view and back, it is tried again.
        m_probe.server().clearFaults();
        m_map->pan(20000, 0);
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expectedTiles(kSatellite, m_map->center(), 15)), kEventWaitMs);
        m_map->setCenter(center);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(m_probe.tilePaths(m_run), broken), 2, kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300 + 256, 200)),
                                                TileRoutes::groundColour(kSatellite, 15, tile.x() + 1, tile.y())), kEventWaitMs);
    }

    void absentOrSilentServerNeverHoldsUpTheMap()
    {
        // Nobody listens: every tile fails at once, the source is logged once, the map goes on.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        SettingManager::instance()->settings()->setPort(QString::number(port));
        const QGeoCoordinate center(39.9087, 116.3975);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, 12);
        show();
        const QPoint corner = m_probe.tileAt(m_map->toCoordinate(QPointF(1, 1)), 12);
        QTRY_VERIFY_WITH_TIMEOUT(m_plugin->tileStore()->hasFailed(TileKey{1, 12, corner.x(), corner.y()}), kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_plugin->tileStore()->hasFailed(TileKey{1, 12, corner.x() + 2, corner.y() + 1}), kEventWaitMs);
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("gets no tiles from http://127.0.0.1:%1/tiles/satellite/").arg(port))
                     && g_warnings.first().contains(QStringLiteral("ConnectionRefusedError")),
                 qPrintable(g_warnings.first()));
        QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        m_map->setBearing(20);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), kEventWaitMs);

        // The server takes the requests and never answers: frames keep coming, and tiles
        // that leave the view are given up.
        SettingManager::instance()->settings()->setPort(QString::number(m_probe.server().httpPort()));
        const QStringList silent = expectedTiles(kSatellite, center, 14);
        TestServerFault never;
        never.neverAnswer = true;
        for (const QString &path : silent)
            m_probe.server().setFault(path, never);
        m_map->setBearing(0);
        m_map->setZoomLevel(14);
        // The nearest tiles go first, on the few connections the server holds open.
        const QPoint tile = m_probe.tileAt(center, 14);
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.tilePaths(m_run).contains(tilePath(kSatellite, 14, tile.x(), tile.y())), kEventWaitMs);
        TileStore *store = m_plugin->tileStore();
        const TileKey centreKey{1, 14, tile.x(), tile.y()};
        QVERIFY(store->isFetching(centreKey));
        frames.clear();
        m_map->setTilt(30);
        QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), kEventWaitMs);
        m_map->pan(50000, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!store->isFetching(centreKey), kEventWaitMs);
        QVERIFY(!store->hasFailed(centreKey));
    }

    // A tile whose body never ends fails once it passes the limit of every answer (32 MB),
    // its connection closed, and says so in the log; memory does not grow past it.
    void endlessTileFailsAtTheSizeLimit()
    {
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(30.2741, 120.1551), 15);
        const QGeoCoordinate center = m_probe.tileCentre(15, tile.x(), tile.y());
        TestServerFault endless;
        endless.endless = true;
        m_probe.server().setFault(tilePath(kSatellite, 15, tile.x(), tile.y()), endless);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, 15);
        show();
        TileStore *store = m_plugin->tileStore();
        const TileKey key{1, 15, tile.x(), tile.y()};
        // Unlimited, the body passes this within a second.
        const BoundedWait failed = waitWithinMemory([&] { return store->hasFailed(key); }, 160 * 1024 * 1024);
        QVERIFY2(failed.done, qPrintable(QStringLiteral("%1 MB more").arg(failed.grownBy >> 20)));
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("the reply is larger than 32 MB (first at tile 15/%1/%2)")
                                                 .arg(tile.x()).arg(tile.y())),
                 qPrintable(g_warnings.first()));
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300 + 256, 200)),
                                                TileRoutes::groundColour(kSatellite, 15, tile.x() + 1, tile.y())),
                                 kEventWaitMs);
    }

    void cacheStaysWithinItsBound()
    {
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(39.9087, 116.3975), 16);
        const QGeoCoordinate center = m_probe.tileCentre(16, tile.x(), tile.y());
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, 16);
        const qint64 tileBytes = 256 * 256 * 4;
        m_plugin->tileStore()->setCapacityBytes(3 * tileBytes);
        show();
        const QStringList expected = expectedTiles(kSatellite, center, 16);
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expected), kEventWaitMs);
        QTest::qWait(200);
        QVERIFY(m_plugin->tileStore()->cachedBytes() <= 3 * tileBytes);
        QVERIFY(m_plugin->tileStore()->cachedCount() <= 3);
        // The map keeps what it draws: every tile in view shows.
        for (int dx = -1; dx <= 1; ++dx) {
            QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300 + 256 * dx, 200)),
                                                    TileRoutes::groundColour(kSatellite, 16, tile.x() + dx, tile.y())),
                                     kEventWaitMs);
        }
        QVERIFY2(m_probe.tilePaths(m_run).size() == expected.size(), qPrintable(m_probe.tilePaths(m_run).join(QLatin1Char(' '))));
    }

    void wholeLevelShowsTilesPixelForPixel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("opaque base") << kSatellite;
        QTest::newRow("street layer, mostly clear") << QStringLiteral("street");
    }

    // At a whole zoom level, unturned and untilted, each tile pixel shows once and as it is,
    // also when the centre lies between pixels: the whole view matches the server's drawing
    // pixel for pixel (a filtered draw would blend the fields' edges; a street tile drawn as
    // its painted parts must lose no road edge where the parts end).
    void wholeLevelShowsTilesPixelForPixel()
    {
        QFETCH(QString, type);
        const int level = 15;
        const double world = 256.0 * std::pow(2.0, level);
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(39.9087, 116.3975), level);
        // The tile's middle, moved by a fraction of a pixel each way.
        const double cx = tile.x() * 256.0 + 128.4;
        const double cy = tile.y() * 256.0 + 128.3;
        const QGeoCoordinate center(qRadiansToDegrees(std::atan(std::sinh(M_PI * (1 - 2 * cy / world)))),
                                    cx / world * 360.0 - 180.0);
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, level);
        const auto types = m_plugin->mapTypes();
        const auto typed = std::find_if(types.begin(), types.end(), [&](GeoMapType *t) { return t->name() == type; });
        QVERIFY(typed != types.end());
        m_map->setActiveMapType(*typed);
        show();
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(expectedTiles(type, center, level)), kEventWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->tileStore()->cachedCount(), int(expectedTiles(type, center, level).size()),
                                  kEventWaitMs);
        // Window pixel x samples world pixel left + x + 0.5; the renderer may round it either way.
        const int left = int(std::floor(cx - kViewport.width() / 2 + 0.5));
        const int top = int(std::floor(cy - kViewport.height() / 2 + 0.5));
        const auto matches = [&] {
            const QImage shot = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
            for (int sx = -1; sx <= 1; ++sx) {
                for (int sy = -1; sy <= 1; ++sy) {
                    if (shot == worldView(type, level, left + sx, top + sy))
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(matches(), kEventWaitMs);
        QVERIFY(g_warnings.isEmpty());
    }

    // What an overlay tile draws of itself: every pixel that shows, or that a filtered sample
    // of a left-out pixel would reach, lies in exactly one part; the clear ground mostly in
    // none; runs of cells merge into few parts; a picture without alpha or all clear is whole
    // or nothing.
    void paintedPartsCoverWhatShowsOnce()
    {
        const auto check = [](const QImage &picture) {
            const QList<QRect> parts = paintedParts(picture);
            qint64 area = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const int covering = int(std::count_if(parts.begin(), parts.end(),
                                                           [&](const QRect &part) { return part.contains(x, y); }));
                    area += covering;
                    if (covering > 1)
                        return QStringLiteral("pixel %1,%2 in %3 parts").arg(x).arg(y).arg(covering);
                    const QRect reach = QRect(x - 1, y - 1, 3, 3).intersected(picture.rect());
                    bool showsNear = false;
                    for (int ny = reach.top(); ny <= reach.bottom() && !showsNear; ++ny) {
                        for (int nx = reach.left(); nx <= reach.right() && !showsNear; ++nx)
                            showsNear = picture.pixelColor(nx, ny).alpha() != 0;
                    }
                    if (showsNear && covering == 0)
                        return QStringLiteral("pixel %1,%2 left out").arg(x).arg(y);
                }
            }
            return QStringLiteral("%1 parts, %2 %").arg(parts.size()).arg(area * 100 / (picture.width() * picture.height()));
        };
        for (int x : {0, 1, 2, 3, 7}) {
            const QImage street = TileRoutes::tile(QStringLiteral("street"), 10, 500 + x * 37, 300 + x * 11);
            const QString result = check(street);
            QVERIFY2(result.endsWith(QLatin1String(" %")), qPrintable(result));
            QVERIFY2(paintedParts(street).size() <= 6 && result.section(QLatin1Char(' '), 2, 2).toInt() <= 40,
                     qPrintable(result));
        }
        // Single pixels on the cells' edges and corners, and a picture of no whole cells.
        QImage dots(100, 70, QImage::Format_ARGB32_Premultiplied);
        dots.fill(Qt::transparent);
        for (const QPoint &dot : {QPoint(31, 0), QPoint(32, 33), QPoint(63, 64), QPoint(99, 69), QPoint(0, 40)})
            dots.setPixelColor(dot, QColor(10, 20, 30, 40));
        const QString dotted = check(dots);
        QVERIFY2(dotted.endsWith(QLatin1String(" %")), qPrintable(dotted));
        QImage clear(256, 256, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        QVERIFY(paintedParts(clear).isEmpty());
        const QImage base = TileRoutes::tile(kSatellite, 10, 500, 300);
        QCOMPARE(paintedParts(base), QList<QRect>{base.rect()});
    }

    void levelAboveStandsInWhileZoomingIn()
    {
        const QPoint tile = m_probe.tileAt(QGeoCoordinate(39.9087, 116.3975), 14);
        const QGeoCoordinate center = m_probe.tileCentre(14, tile.x(), tile.y());
        makeMap(TileServerProbe::mapSourceJson(19, m_run), center, 14);
        show();
        const QColor parent = TileRoutes::groundColour(kSatellite, 14, tile.x(), tile.y());
        QTRY_VERIFY_WITH_TIMEOUT(similarColours(pixelAt(QPointF(300, 200)), parent), kEventWaitMs);
        TestServerFault never;
        never.neverAnswer = true;
        for (const QString &path : expectedTiles(kSatellite, center, 15))
            m_probe.server().setFault(path, never);
        m_map->setZoomLevel(15);
        const QStringList nearest = {tilePath(kSatellite, 15, 2 * tile.x(), 2 * tile.y()),
                                     tilePath(kSatellite, 15, 2 * tile.x() + 1, 2 * tile.y()),
                                     tilePath(kSatellite, 15, 2 * tile.x(), 2 * tile.y() + 1),
                                     tilePath(kSatellite, 15, 2 * tile.x() + 1, 2 * tile.y() + 1)};
        QTRY_VERIFY_WITH_TIMEOUT(fetchedAll(nearest), kEventWaitMs);
        // The centre of level 15 is a corner of four tiles, all still on their way: the
        // level-14 tile's middle shows there.
        QVERIFY(similarColours(pixelAt(QPointF(300, 200)), parent));
    }
};

QTEST_MAIN(TestMapTiles)
#include "tst_maptiles.moc"
