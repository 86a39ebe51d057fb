/*
 * Makes the media files the test server hands out by running ffmpeg into a per-user cache
 * directory, and serves their bytes. recipes() pairs each file name with ffmpeg arguments,
 * ensure() creates the directory and passes the whole list to make(), and captchaPicture() builds
 * a one-off recipe for a given text. make() starts one ffmpeg per missing file at once, each
 * writing to a partial path with this process's id appended, then waits for them in turn and
 * renames each finished result into place. contents() reads a made file and keeps its bytes in
 * m_loaded, so later calls for the same name skip the disk.
 */
#include "mediafixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <memory>
#include <unistd.h>

namespace {

// Bump when a recipe changes, so stale caches are not reused.
constexpr char kVersion[] = "v1";

// Builds a lavfi input from the pattern, with size and rate filled in: ("testsrc2", "640x360")
// gives "testsrc2=size=640x360:rate=25"; the two-argument arg() fills %1 and %2 first, and the
// second arg() fills %3.
QStringList videoSource(const QString &pattern, const QString &size, int rate = 25)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("%1=size=%2:rate=%3").arg(pattern, size).arg(rate)};
}

// A 440 Hz sine at 48 kHz, so clips carry an audio track as well as video.
QStringList audioSource()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=48000")};
}

// lavfi sources never end, so -t bounds the clip; at 25 frames a second, -g 25 puts a key frame at
// every second.
QStringList h264Clip(int seconds)
{
    return videoSource(QStringLiteral("testsrc2"), QStringLiteral("640x360")) + audioSource()
           + QStringList{QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                         QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("25"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                         QStringLiteral("-b:a"), QStringLiteral("64k")};
}

// An MP4 of a fragment at each of ten key frames in two seconds, in the layout `flags` names.
QStringList fragments(const QString &flags)
{
    // Every recipe names its format with -f, because the partial output path ends in ".part<pid>"
    // and gives ffmpeg no extension to go by.
    return {QStringLiteral("-g"), QStringLiteral("5"), QStringLiteral("-movflags"), flags, QStringLiteral("-f"), QStringLiteral("mp4")};
}

// One frame of the pattern; the caller adds the image format.
QStringList stillPicture(const QString &pattern, const QString &size)
{
    return videoSource(pattern, size) + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1")};
}

} // namespace

// With no ZELKA_MEDIA_CACHE set, the cache sits in the temp directory under the user id, so users
// on one machine do not share or overwrite each other's files; the kVersion subdirectory keeps
// files made by another recipe set apart.
MediaFixtures::MediaFixtures()
{
    QString base = qEnvironmentVariable("ZELKA_MEDIA_CACHE");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/zelka-test-media-") + QString::number(getuid());
    m_directory = base + QLatin1Char('/') + QLatin1String(kVersion);
}

QList<MediaFixtures::Recipe> MediaFixtures::recipes()
{
    // One frame in yuv420p, shared by the two snapshot recipes.
    const QStringList one = {QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    const QString testsrc = QStringLiteral("testsrc2");
    QList<Recipe> list = {
        // Snapshot bodies: parameter sets followed by one IDR picture, Annex-B.
        {QStringLiteral("snap.h264"), videoSource(testsrc, QStringLiteral("640x360")) + one
             + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-f"), QStringLiteral("h264")}},
        {QStringLiteral("snap.h265"), videoSource(testsrc, QStringLiteral("640x360")) + one
             + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
                           QStringLiteral("log-level=error"), QStringLiteral("-f"), QStringLiteral("hevc")}},
        {QStringLiteral("record.mp4"), h264Clip(kRecordSeconds)
             + QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("-f"), QStringLiteral("mp4")}},
        {QStringLiteral("record.flv"), h264Clip(kRecordSeconds) + QStringList{QStringLiteral("-f"), QStringLiteral("flv")}},
        // Its movie box written last, as a recorder that never came back to the start leaves it.
        {QStringLiteral("record-movie-last.mp4"), h264Clip(2) + QStringList{QStringLiteral("-f"), QStringLiteral("mp4")}},
        // Fragmented, a fragment at each of its ten key frames: the first listed in the movie
        // box; or every one in a segment index before them.
        {QStringLiteral("record-fragmented.mp4"), h264Clip(2) + fragments(QStringLiteral("frag_keyframe"))},
        {QStringLiteral("record-segments.mp4"),
         h264Clip(2) + fragments(QStringLiteral("frag_keyframe+empty_moov+global_sidx+default_base_moof"))},
        // 4,000 key frames: its metadata's keyframe index takes 72 KB.
        {QStringLiteral("record-keyframes.flv"),
         videoSource(QStringLiteral("testsrc"), QStringLiteral("64x48"), 100)
             + QStringList{QStringLiteral("-t"), QStringLiteral("40"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                           QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("1"),
                           QStringLiteral("-flvflags"), QStringLiteral("add_keyframe_index"), QStringLiteral("-f"), QStringLiteral("flv")}},
        // One fragment of 37 MB: two seconds of noise, coded without loss.
        {QStringLiteral("record-large-fragment.mp4"),
         {QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-s"),
          QStringLiteral("640x480"), QStringLiteral("-r"), QStringLiteral("25"), QStringLiteral("-i"), QStringLiteral("/dev/urandom"),
          QStringLiteral("-frames:v"), QStringLiteral("50"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
          QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-g"), QStringLiteral("1000"),
          QStringLiteral("-movflags"), QStringLiteral("frag_keyframe+empty_moov"), QStringLiteral("-f"), QStringLiteral("mp4")}},
        {QStringLiteral("hls"), h264Clip(kRecordSeconds)
             + QStringList{QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                           QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
                           QStringLiteral("%1/seg%03d.ts")}, true},
        {QStringLiteral("advert1.jpg"), stillPicture(QStringLiteral("smptebars"), QStringLiteral("640x360"))
             + QStringList{QStringLiteral("-f"), QStringLiteral("mjpeg")}},
        {QStringLiteral("advert2.jpg"), stillPicture(testsrc, QStringLiteral("640x360")) + QStringList{QStringLiteral("-f"), QStringLiteral("mjpeg")}},
        {QStringLiteral("advert3.jpg"), stillPicture(QStringLiteral("rgbtestsrc"), QStringLiteral("640x360"))
             + QStringList{QStringLiteral("-f"), QStringLiteral("mjpeg")}},
        {QStringLiteral("record-snap.jpg"), stillPicture(testsrc, QStringLiteral("320x180")) + QStringList{QStringLiteral("-f"), QStringLiteral("mjpeg")}},
        {QStringLiteral("captcha.png"), stillPicture(QStringLiteral("smptebars"), QStringLiteral("120x45"))
             + QStringList{QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"), QStringLiteral("png")}},
    };
    return list;
}

// mkpath also succeeds when the directory already exists, so repeated calls just fall through to
// make(), which skips files already present.
bool MediaFixtures::ensure(QString *error)
{
    if (!QDir().mkpath(m_directory)) {
        *error = QStringLiteral("cannot create ") + m_directory;
        return false;
    }
    return make(recipes(), error);
}

// Only 1 to 8 ASCII letters and digits are drawn; any other text gets the generic captcha.png, and
// no character that has a meaning in the filter syntax, such as ':' or a quote, reaches the
// drawtext argument.
QString MediaFixtures::captchaPicture(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QString fallback = QStringLiteral("captcha.png");
    if (!plain.match(text).hasMatch())
        return fallback;
    const QString name = QStringLiteral("captcha-%1.png").arg(text);
    const Recipe recipe{name,
                        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=white:s=120x45"),
                         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                         QStringLiteral("drawtext=fontfile=%1:text=%2:fontsize=30:fontcolor=0x1d3a6b:x=(w-text_w)/2:y=(h-text_h)/2")
                             .arg(QLatin1String(kFontFile), text),
                         QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"), QStringLiteral("png")}};
    QString error;
    // Each text gets its own file name, so a second call with the same text finds the file and
    // starts no ffmpeg; on failure the error is dropped and the generic picture is returned.
    return make({recipe}, &error) ? name : fallback;
}

bool MediaFixtures::make(const QList<Recipe> &list, QString *error)
{
    // One running ffmpeg: its recipe, the partial path it writes to, and the process that owns it
    // until the loop below waits for it.
    struct Job
    {
        Recipe recipe;
        QString partial;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Job> jobs;
    // The process id makes the partial name unique, so two test processes making the same file at
    // once do not write over each other.
    const QString unique = QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    for (const Recipe &recipe : list) {
        // A file already at its final path is taken as made and reused; only missing files get a
        // job.
        if (QFileInfo::exists(path(recipe.name)))
            continue;
        Job job{recipe, path(recipe.name) + unique, std::make_unique<QProcess>()};
        QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-nostdin"), QStringLiteral("-y")};
        // For a folder recipe the partial path is a directory: every "%1" in its arguments becomes
        // that directory, so "%1/seg%03d.ts" turns into "<partial>/seg%03d.ts", and the playlist
        // index.m3u8 is the output; "%03d" holds no "%1" and stays as it is.
        if (recipe.folder) {
            QDir(job.partial).removeRecursively();
            QDir().mkpath(job.partial);
            QStringList recipeArgs = recipe.args;
            recipeArgs.replaceInStrings(QStringLiteral("%1"), job.partial);
            args += recipeArgs + QStringList{job.partial + QStringLiteral("/index.m3u8")};
        } else {
            args += recipe.args + QStringList{job.partial};
        }
        // ffmpeg's error output goes straight to this process's stderr, so a failed recipe shows
        // why.
        job.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Every job is started before any is waited for, so the recipes run side by side.
        job.process->start(QStringLiteral("ffmpeg"), args);
        jobs.push_back(std::move(job));
    }
    bool ok = true;
    for (Job &job : jobs) {
        // The 120-second limit counts from the start of this wait, for each job; a process that
        // never started ends the wait at once, and the job counts as not made.
        const bool finished = job.process->waitForFinished(120000);
        const bool made = finished && job.process->exitStatus() == QProcess::NormalExit && job.process->exitCode() == 0;
        if (!made) {
            *error = QStringLiteral("ffmpeg failed to make ") + job.recipe.name;
            // A failure does not stop the loop: the other jobs are still waited for and cleaned
            // up, and *error names the last recipe that failed.
            ok = false;
        }
        // Another test process may have won the race; its result is as good as ours.
        if (!made || !QDir().rename(job.partial, path(job.recipe.name))) {
            if (job.recipe.folder)
                QDir(job.partial).removeRecursively();
            else
                QFile::remove(job.partial);
        }
    }
    return ok;
}

QString MediaFixtures::directory() const
{
    return m_directory;
}

QString MediaFixtures::path(const QString &name) const
{
    return m_directory + QLatin1Char('/') + name;
}

// Bytes are cached by name after the first successful read; a file that cannot be opened gives an
// empty array that is not cached, so a later call tries the disk again.
QByteArray MediaFixtures::contents(const QString &name)
{
    auto it = m_loaded.constFind(name);
    if (it != m_loaded.constEnd())
        return it.value();
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    m_loaded.insert(name, data);
    return data;
}
