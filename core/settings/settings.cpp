/*
 * Holds the client's settings in memory behind a private object, with one getter and one setter
 * for each value. Each setter hands its field, the new value and the matching change signal to
 * Zelka::assignIfChanged. SettingManager fills these values from config.ini and writes them back;
 * nothing here touches the file.
 */
#include "settings.h"

#include "propertyhelpers.h"

class SettingsPrivate
{
public:
    // The back-end name as read from the file, case and blanks kept; empty when the file has none.
    QString graphicsBackend;
    // Sample count; stays 0 unless the file sets one.
    int multiSampleSize = 0;
    bool remember = false;
    bool autoLogin = false;
    // Host and port come from one "host:port" entry of hosts, split by the manager, and are
    // written back into that same entry.
    QString host;
    // Every entry of the Host key in file order; one empty entry when the file has none.
    QStringList hosts;
    QString port;
    QString username;
    // Plain text in memory; only the file holds it Base64-encoded.
    QString password;
    // Upper-case once read from the file; empty before then.
    QString playerProtocol;
    int playerProDecodeType = 0;
    int playerConnectionType = 0;
    bool enableDebug = false;
    int ptzSpeed = 0;
    QString layout;
    QString snapshotPath;
    QString recordPath;
    // Values of the keys layout1 to layoutN in the file's Layout group.
    QStringList layoutList;
    bool carouselOnStart = false;
    QList<int> carouselList;
    // User the carousel list belongs to; when the file names no owner, it is the stored user name.
    QString carouselOwner;
    // 0 here, but 30 once read from a file that lacks the value.
    int carouselInterval = 0;
};

// The private object is made at once, so every getter reads the defaults above until readSettings
// runs.
Settings::Settings(QObject *parent)
    : QObject(parent)
    , d(new SettingsPrivate)
{
}

// Defined here, where SettingsPrivate is a complete type.
Settings::~Settings() = default;

QString Settings::graphicsBackend() const
{
    return d->graphicsBackend;
}

void Settings::setGraphicsBackend(const QString &value)
{
    // Field, new value and change signal all go to Zelka::assignIfChanged; every setter below
    // follows the same pattern with its own signal.
    Zelka::assignIfChanged(this, d->graphicsBackend, value, &Settings::graphicsBackendChanged);
}

int Settings::multiSampleSize() const
{
    return d->multiSampleSize;
}

void Settings::setMultiSampleSize(int value)
{
    Zelka::assignIfChanged(this, d->multiSampleSize, value, &Settings::multiSampleSizeChanged);
}

bool Settings::remember() const
{
    return d->remember;
}

void Settings::setRemember(bool value)
{
    Zelka::assignIfChanged(this, d->remember, value, &Settings::rememberChanged);
}

bool Settings::autoLogin() const
{
    return d->autoLogin;
}

void Settings::setAutoLogin(bool value)
{
    Zelka::assignIfChanged(this, d->autoLogin, value, &Settings::autoLoginChanged);
}

QString Settings::host() const
{
    return d->host;
}

void Settings::setHost(const QString &value)
{
    // Set both by the manager when it parses an entry and by the operator; the manager compares
    // the value with the parsed one to decide whether to rebuild the host entry.
    Zelka::assignIfChanged(this, d->host, value, &Settings::hostChanged);
}

QStringList Settings::hosts() const
{
    return d->hosts;
}

void Settings::setHosts(const QStringList &value)
{
    // Replaced by the manager when it reads the file and when writeHosts rebuilds the current
    // entry.
    Zelka::assignIfChanged(this, d->hosts, value, &Settings::hostsChanged);
}

QString Settings::port() const
{
    return d->port;
}

void Settings::setPort(const QString &value)
{
    // Kept as text, the way it is split out of a "host:port" entry.
    Zelka::assignIfChanged(this, d->port, value, &Settings::portChanged);
}

QString Settings::username() const
{
    return d->username;
}

void Settings::setUsername(const QString &value)
{
    Zelka::assignIfChanged(this, d->username, value, &Settings::usernameChanged);
}

QString Settings::password() const
{
    return d->password;
}

void Settings::setPassword(const QString &value)
{
    // Holds the password as given; the manager encodes it only when writing the file.
    Zelka::assignIfChanged(this, d->password, value, &Settings::passwordChanged);
}

QString Settings::playerProtocol() const
{
    return d->playerProtocol;
}

void Settings::setPlayerProtocol(const QString &value)
{
    // Written back to the file exactly as set, so a value set in lower case stays lower case until
    // the next read.
    Zelka::assignIfChanged(this, d->playerProtocol, value, &Settings::playerProtocolChanged);
}

int Settings::playerProDecodeType() const
{
    return d->playerProDecodeType;
}

void Settings::setPlayerProDecodeType(int value)
{
    Zelka::assignIfChanged(this, d->playerProDecodeType, value, &Settings::playerProDecodeTypeChanged);
}

int Settings::playerConnectionType() const
{
    return d->playerConnectionType;
}

void Settings::setPlayerConnectionType(int value)
{
    Zelka::assignIfChanged(this, d->playerConnectionType, value, &Settings::playerConnectionTypeChanged);
}

bool Settings::enableDebug() const
{
    return d->enableDebug;
}

void Settings::setEnableDebug(bool value)
{
    Zelka::assignIfChanged(this, d->enableDebug, value, &Settings::enableDebugChanged);
}

int Settings::ptzSpeed() const
{
    return d->ptzSpeed;
}

void Settings::setPtzSpeed(int value)
{
    Zelka::assignIfChanged(this, d->ptzSpeed, value, &Settings::ptzSpeedChanged);
}

QString Settings::layout() const
{
    return d->layout;
}

void Settings::setLayout(const QString &value)
{
    Zelka::assignIfChanged(this, d->layout, value, &Settings::layoutChanged);
}

QString Settings::snapshotPath() const
{
    return d->snapshotPath;
}

void Settings::setSnapshotPath(const QString &value)
{
    Zelka::assignIfChanged(this, d->snapshotPath, value, &Settings::snapshotPathChanged);
}

QString Settings::recordPath() const
{
    return d->recordPath;
}

void Settings::setRecordPath(const QString &value)
{
    Zelka::assignIfChanged(this, d->recordPath, value, &Settings::recordPathChanged);
}

QStringList Settings::layoutList() const
{
    return d->layoutList;
}

void Settings::setLayoutList(const QStringList &value)
{
    Zelka::assignIfChanged(this, d->layoutList, value, &Settings::layoutListChanged);
}

bool Settings::carouselOnStart() const
{
    return d->carouselOnStart;
}

void Settings::setCarouselOnStart(bool value)
{
    Zelka::assignIfChanged(this, d->carouselOnStart, value, &Settings::carouselOnStartChanged);
}

QList<int> Settings::carouselList() const
{
    return d->carouselList;
}

void Settings::setCarouselList(const QList<int> &value)
{
    // Elements keep their order; the manager writes them in this order as one list.
    Zelka::assignIfChanged(this, d->carouselList, value, &Settings::carouselListChanged);
}

QString Settings::carouselOwner() const
{
    return d->carouselOwner;
}

void Settings::setCarouselOwner(const QString &value)
{
    // Read after the user name, whose stored value stands in for a missing owner.
    Zelka::assignIfChanged(this, d->carouselOwner, value, &Settings::carouselOwnerChanged);
}

int Settings::carouselInterval() const
{
    return d->carouselInterval;
}

void Settings::setCarouselInterval(int value)
{
    Zelka::assignIfChanged(this, d->carouselInterval, value, &Settings::carouselIntervalChanged);
}
