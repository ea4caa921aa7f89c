#pragma once

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>
#include <optional>

namespace mirulex::test {

// Tells when a growing sound file has stopped growing. espeak-ng hands its sound over in pieces,
// and a loaded machine stretches the gaps between them well past half a second, so the sound
// counts as ended only after two seconds without growth, measured by the clock rather than by
// counting waits, which a loaded machine stretches too.
class SoundEnd {
  public:
    // True once value has been the same for the whole quiet time.
    bool reached(const std::optional<double>& value) {
        if (!since_.isValid() || value != last_) {
            last_ = value;
            since_.start();
            return false;
        }
        return since_.hasExpired(kQuietMs);
    }

  private:
    static constexpr qint64 kQuietMs = 2000;
    std::optional<double> last_;
    QElapsedTimer since_;
};

// A speech server of the test's own: speech-dispatcher with espeak-ng, started by the first
// client from a configuration in the test's config folder, its socket in the test's runtime
// folder, and its sound going through ALSA's file plug-in into a WAV file instead of a sound
// card. Set up before the first client connects; the server is stopped at the end.
class PrivateSpeechServer {
  public:
    explicit PrivateSpeechServer(const QString& scratch)
        : wavPath_(scratch + QStringLiteral("/speech.wav")) {
        const QString config =
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/speech-dispatcher");
        const QString home = scratch + QStringLiteral("/speech-home");
        QDir().mkpath(config);
        QDir().mkpath(home);
        write(config + QStringLiteral("/speechd.conf"),
              "AudioOutputMethod \"alsa\"\n"
              "AudioALSADevice \"default\"\n"
              "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
              "DefaultModule espeak-ng\n"
              // Kept up between the cases' clients; gone a minute after a test that died.
              "Timeout 60\n"
              "LogDir \"" +
                  QFile::encodeName(scratch) + "\"\n");
        write(home + QStringLiteral("/.asoundrc"),
              "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                  QFile::encodeName(wavPath_) + "\"\n  format \"wav\"\n}\n");
        // ALSA reads its user configuration from the home folder of the server it spawns.
        qputenv("HOME", QFile::encodeName(home));
    }

    ~PrivateSpeechServer() {
        QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") +
                      QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const int pid = pidFile.readAll().trimmed().toInt();
            if (pid > 0) {
                ::kill(pid, SIGTERM);
            }
        }
    }

    PrivateSpeechServer(const PrivateSpeechServer&) = delete;
    PrivateSpeechServer& operator=(const PrivateSpeechServer&) = delete;
    PrivateSpeechServer(PrivateSpeechServer&&) = delete;
    PrivateSpeechServer& operator=(PrivateSpeechServer&&) = delete;

    [[nodiscard]] const QString& wavPath() const { return wavPath_; }

    // Seconds of sound in the WAV file so far, none while there is no whole header.
    [[nodiscard]] std::optional<double> seconds() const {
        QFile file(wavPath_);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        constexpr qsizetype kHeader = 44;
        const QByteArray header = file.read(kHeader);
        if (header.size() < kHeader || !header.startsWith("RIFF")) {
            return std::nullopt;
        }
        const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
        const quint32 byteRate = qFromLittleEndian<quint32>(bytes + 28);
        // The plug-in writes the sizes in the header only when it closes: count the bytes.
        const qint64 data = file.size() - kHeader;
        return byteRate == 0 ? std::nullopt : std::optional(static_cast<double>(data) / byteRate);
    }

  private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
    }

    QString wavPath_;
};

}  // namespace mirulex::test
