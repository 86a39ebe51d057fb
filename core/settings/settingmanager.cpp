/*
 * Moves the client's settings between a Settings object and config.ini in the configuration
 * directory, through a private object that owns the QSettings and the bookkeeping for hosts.
 * readSettings fills Settings group by group. writeSettings puts every value back, makes the file
 * owner-only, then syncs it, and the destructor writes once more. The "Host" key holds a
 * comma-separated list of "host:port" entries. The entry at hostIndex is split into host and port
 * on read and rebuilt from them on write, and refreshHost moves on to the next entry.
 */
#include "settingmanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// One flag for the whole process: every SettingManager reads and sets the same value.
bool g_applicationNeedRestart = false;

const QString kConfigFileName = QStringLiteral("config.ini");
const QString kDefaultConfigDirectory = QStringLiteral("./config/");

// Each element goes through toInt, so an entry that is not a number becomes 0; an absent key gives
// an empty list.
QList<int> toIntList(const QVariant &value)
{
    // A one-element list comes back from the INI reader as plain text.
    QList<int> list;
    const QStringList texts = value.toStringList();
    for (const QString &text : texts)
        list.append(text.toInt());
    return list;
}

QVariantList toVariantList(const QList<int> &list)
{
    QVariantList values;
    for (int v : list)
        values.append(v);
    return values;
}

} // namespace

class SettingManagerPivate
{
public:
    explicit SettingManagerPivate(const QString &directory)
        : configDirectory(directory)
        , filePath(QDir(directory).filePath(kConfigFileName))
        , file(filePath, QSettings::IniFormat)
    {
    }

    bool parseHostAndPort(const QString &entry);
    bool hostEntryMayBeReplaced() const;
    void readHosts();
    void writeHosts();
    void prepareOwnerOnlyFile();

    // Created and owned by SettingManager right after this object is built; every method below
    // relies on it being set.
    Settings *settings = nullptr;
    QString configDirectory;
    const QString filePath;
    QSettings file;
    // Position in hosts of the entry that host and port came from; while it is -1 no entry is ever
    // rewritten.
    int hostIndex = -1;

    // An entry that is not "host:port" is kept as it stands unless the operator
    // sets a host or port; writing it back as ":" would lose the address.
    bool hostEntryParsed = false;
    // Host and port as parsing left them, kept to tell later whether the operator has changed them
    // since.
    QString hostAtParse;
    QString portAtParse;
};

bool SettingManagerPivate::parseHostAndPort(const QString &entry)
{
    const QStringList parts = entry.split(QLatin1Char(':'));
    hostEntryParsed = parts.size() == 2;
    if (hostEntryParsed) {
        settings->setHost(parts.at(0));
        settings->setPort(parts.at(1));
    }
    hostAtParse = settings->host();
    portAtParse = settings->port();
    return hostEntryParsed;
}

bool SettingManagerPivate::hostEntryMayBeReplaced() const
{
    const QStringList hosts = settings->hosts();
    // False when no entry was picked, or when the list has shrunk below the picked index.
    if (hostIndex < 0 || hostIndex >= hosts.size())
        return false;
    // A parsed entry, or an empty one, is always rebuilt from host and port; an unparsed one is
    // rebuilt only when host or port differs from what parsing left.
    if (hostEntryParsed || hosts.at(hostIndex).isEmpty())
        return true;
    return settings->host() != hostAtParse || settings->port() != portAtParse;
}

void SettingManagerPivate::readHosts()
{
    // Written quoted; a hand-edited, unquoted list comes back already split.
    const QVariant value = file.value(QStringLiteral("Host"));
    // Joining and then splitting turns both forms into one list; an absent key gives one empty
    // entry, because splitting an empty string yields one element.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                  : value.toString();
    const QStringList hosts = text.split(QLatin1Char(','));
    settings->setHosts(hosts);
    if (!hosts.isEmpty()) {
        hostIndex = 0;
        parseHostAndPort(hosts.at(0));
    }
}

void SettingManagerPivate::writeHosts()
{
    if (hostEntryMayBeReplaced()) {
        QStringList hosts = settings->hosts();
        // For example, host "cam" and port "80" store "cam:80" at hostIndex; the other entries
        // stay as they are.
        hosts[hostIndex] = settings->host() + QLatin1Char(':') + settings->port();
        settings->setHosts(hosts);
    }
    file.setValue(QStringLiteral("Host"), settings->hosts().join(QLatin1Char(',')));
}

void SettingManagerPivate::prepareOwnerOnlyFile()
{
    // The file holds the password: create it owner-only before the first write, and
    // tighten an existing one; the atomic rewrite keeps the permissions it finds.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile config(filePath);
    if (!config.exists()) {
        // Opening with these permissions creates the file as owner read/write only; it stays empty
        // until sync fills it.
        if (config.open(QIODevice::WriteOnly, ownerOnly))
            config.close();
        return;
    }
    // Setting owner read/write alone clears any other bits, such as group or world read.
    if (config.permissions() != ownerOnly)
        config.setPermissions(ownerOnly);
}

SettingManager *SettingManager::instance()
{
    // One manager for the process, on ./config/ relative to the working directory. It is built at
    // the first call and destroyed at exit, and its destructor then writes the settings.
    static SettingManager manager(kDefaultConfigDirectory);
    return &manager;
}

SettingManager::SettingManager(const QString &configDirectory, QObject *parent)
    : QObject(parent)
    , d(new SettingManagerPivate(configDirectory))
{
    d->settings = new Settings(this);
    // With atomic sync, QSettings writes a temporary file and puts it in place of config.ini, so a
    // failed write leaves the old file whole.
    d->file.setAtomicSyncRequired(true);
}

SettingManager::~SettingManager()
{
    // Without this, changes made since the last writeSettings would be lost at destruction.
    writeSettings();
}

Settings *SettingManager::settings() const
{
    return d->settings;
}

QString SettingManager::configFilePath() const
{
    return d->filePath;
}

void SettingManager::readSettings()
{
    QSettings &file = d->file;
    Settings *s = d->settings;

    file.beginGroup(QStringLiteral("Global"));
    s->setMultiSampleSize(file.value(QStringLiteral("MultiSampleSize"), 0).toInt());
    s->setGraphicsBackend(file.value(QStringLiteral("GraphicsBackend")).toString());
    // The key is spelled "Remeber", and writeSettings uses the same spelling, so files already
    // written keep being read.
    s->setRemember(file.value(QStringLiteral("Remeber"), false).toBool());
    s->setAutoLogin(file.value(QStringLiteral("AutoLogin"), false).toBool());
    // readHosts and writeHosts use the same QSettings while the Global group is open, so they read
    // and write the Host key inside Global.
    d->readHosts();
    s->setUsername(file.value(QStringLiteral("Username")).toString());
    // Decoded the way writeSettings encodes it: Base64 text to bytes, then the bytes read as
    // UTF-8.
    s->setPassword(QString::fromUtf8(QByteArray::fromBase64(file.value(QStringLiteral("Password")).toString().toLatin1())));
    s->setEnableDebug(file.value(QStringLiteral("EnableDebug"), false).toBool());
    s->setPtzSpeed(file.value(QStringLiteral("PtzSpeed"), 0).toInt());
    s->setLayout(file.value(QStringLiteral("Layout")).toString());
    s->setSnapshotPath(file.value(QStringLiteral("SnapshotPath")).toString());
    s->setRecordPath(file.value(QStringLiteral("RecordPath")).toString());
    file.endGroup();

    file.beginGroup(QStringLiteral("VideoConfig"));
    // Upper-cased, so "rtsp" in the file reads as "RTSP"; the value is RTSP when the key is
    // absent.
    s->setPlayerProtocol(file.value(QStringLiteral("PlayerProtocol"), QStringLiteral("RTSP")).toString().toUpper());
    s->setPlayerProDecodeType(file.value(QStringLiteral("PlayerProDecodeType"), 0).toInt());
    s->setPlayerConnectionType(file.value(QStringLiteral("PlayerConnectionType"), 0).toInt());
    file.endGroup();

    file.beginGroup(QStringLiteral("Layout"));
    QStringList layouts;
    // Keys are read as layout1 to layoutN, with N the number of keys in the group: keys layout1
    // and layout3 give N = 2, so layout1 and an empty layout2 are read and layout3 is not.
    const int layoutCount = file.childKeys().size();
    for (int i = 1; i <= layoutCount; ++i)
        layouts.append(file.value(QStringLiteral("layout") + QString::number(i)).toString());
    s->setLayoutList(layouts);
    file.endGroup();

    file.beginGroup(QStringLiteral("Other"));
    s->setCarouselOnStart(file.value(QStringLiteral("CarouselOnStart"), false).toBool());
    // Written as a list of numbers; toIntList also reads a list with a single element, which comes
    // back as plain text.
    s->setCarouselList(toIntList(file.value(QStringLiteral("CarouselList"))));
    // A file from before the owner was kept with the list: the stored user name, as read
    // at start, stands for it.
    s->setCarouselOwner(file.value(QStringLiteral("CarouselOwner"), s->username()).toString());
    // 30 when the file has no value.
    s->setCarouselInterval(file.value(QStringLiteral("CarouselInterval"), 30).toInt());
    file.endGroup();
}

void SettingManager::writeSettings()
{
    QSettings &file = d->file;
    const Settings *s = d->settings;

    file.beginGroup(QStringLiteral("Global"));
    file.setValue(QStringLiteral("MultiSampleSize"), s->multiSampleSize());
    file.setValue(QStringLiteral("GraphicsBackend"), s->graphicsBackend());
    file.setValue(QStringLiteral("Remeber"), s->remember());
    file.setValue(QStringLiteral("AutoLogin"), s->autoLogin());
    d->writeHosts();
    file.setValue(QStringLiteral("Username"), s->username());
    // Stored as Base64 of the UTF-8 bytes, so any character fits in the INI value; readSettings
    // reverses both steps.
    file.setValue(QStringLiteral("Password"), QString::fromLatin1(s->password().toUtf8().toBase64()));
    file.setValue(QStringLiteral("EnableDebug"), s->enableDebug());
    file.setValue(QStringLiteral("PtzSpeed"), s->ptzSpeed());
    file.setValue(QStringLiteral("Layout"), s->layout());
    file.setValue(QStringLiteral("SnapshotPath"), s->snapshotPath());
    file.setValue(QStringLiteral("RecordPath"), s->recordPath());
    file.endGroup();

    file.beginGroup(QStringLiteral("VideoConfig"));
    file.setValue(QStringLiteral("PlayerProtocol"), s->playerProtocol());
    file.setValue(QStringLiteral("PlayerProDecodeType"), s->playerProDecodeType());
    file.setValue(QStringLiteral("PlayerConnectionType"), s->playerConnectionType());
    file.endGroup();

    file.beginGroup(QStringLiteral("Other"));
    file.setValue(QStringLiteral("CarouselOnStart"), s->carouselOnStart());
    file.setValue(QStringLiteral("CarouselList"), toVariantList(s->carouselList()));
    file.setValue(QStringLiteral("CarouselOwner"), s->carouselOwner());
    file.setValue(QStringLiteral("CarouselInterval"), s->carouselInterval());
    file.endGroup();

    // Runs just before sync, so that the file the atomic rewrite replaces already has the
    // permissions meant to carry over.
    d->prepareOwnerOnlyFile();
    file.sync();
}

void SettingManager::refreshHost()
{
    const Settings *s = d->settings;
    // Finds the entry in use by its text: for hosts ["a:1","b:2"] with host a and port 1, current
    // is 0 and "b:2" is parsed next. At the last entry, or when no entry matches, nothing changes
    // and index stays -1.
    const int current = s->hosts().indexOf(s->host() + QLatin1Char(':') + s->port());
    int index = -1;
    if (current >= 0 && current + 1 < s->hosts().size()) {
        index = current + 1;
        d->hostIndex = index;
        d->parseHostAndPort(s->hosts().at(index));
    }
    qDebug() << "refreshHost" << index << s->host() << s->port();
}

void SettingManager::setConfigPath(const QString &path)
{
    d->configDirectory = path;
}

bool SettingManager::applicationNeedRestart()
{
    return g_applicationNeedRestart;
}

void SettingManager::setApplicationNeedRestart(bool restart)
{
    g_applicationNeedRestart = restart;
}
