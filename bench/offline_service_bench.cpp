// Figures of the offline local service: index build time and size, start to first answer,
// lookups inside the service and over HTTP, resident memory. Each is printed beside a floor
// measured in the same run (a bare server of the same HTTP library), runs interleaved.
// Usage: offline_service_bench [runs]
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "offline/index_builder.h"
#include "offline/index_storage.h"
#include "offline/offline_answers.h"

namespace {

using namespace mirulex::service;

// Takes a copy, so sorting leaves the caller's order alone. For an even count it gives the upper
// of the two middle values: of four, the third. No values give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Gives a measured value, without interpolating: for 100 values and a share of 0.95, 0.95 * 99 =
// 94.05 is cut to index 94. The share has to lie between 0 and 1.
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty()
               ? 0
               : values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free one. The probe stops listening when it goes out of
    // scope, which leaves the port to the server started next.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

long residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // From "VmRSS:    1234 kB" the name is cut off, the blanks are trimmed and the part
            // before the unit is read: 1234.
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// Milliseconds from the start of the process to the first complete answer of `path`.
struct Started {
    // -1 when the process gave no complete answer in time.
    double milliseconds = 0;
    std::unique_ptr<QProcess> process;
};

Started startAndAsk(const QString& program, const QStringList& arguments, quint16 port,
                    const std::string& path) {
    Started started;
    started.process = std::make_unique<QProcess>();
    started.process->setProgram(program);
    started.process->setArguments(arguments);
    // The output is dropped, so the servers cannot write into the benchmark's own figures.
    started.process->setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process, so that creating and loading it is part of the figure.
    timer.start();
    started.process->start();
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(std::chrono::seconds(1));
    // Connections are refused until the server listens, so the request is repeated, for about 20
    // seconds at most. A status other than 200 counts as no answer yet.
    while (timer.elapsed() < 20000) {
        if (const auto answer = client.Get(path); answer && answer->status == 200) {
            started.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            return started;
        }
        // The pause keeps the polling from taking a whole CPU, and adds up to about 0.2 ms to the
        // measured start.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    started.milliseconds = -1;
    return started;
}

void stop(Started& started) {
    started.process->terminate();
    // Waits for the end, so that a process still shutting down does not disturb the next
    // measurement.
    started.process->waitForFinished();
}

// Single words, a phrase and whole sentences in several directions. The single ones are also timed
// apart, and main recognises them by having no space and no closing "。", so a new lookup should
// keep to that.
const std::vector<std::pair<QString, QString>> kLookups{
    {QStringLiteral("ENJA"), QStringLiteral("umbrella")},
    {QStringLiteral("ENJA"), QStringLiteral("library")},
    {QStringLiteral("ENJA"), QStringLiteral("good morning")},
    {QStringLiteral("JAEN"), QStringLiteral("図書館")},
    {QStringLiteral("JAEN"), QStringLiteral("ねこ")},
    {QStringLiteral("FRJA"), QStringLiteral("maison")},
    {QStringLiteral("JAFR"), QStringLiteral("猫")},
    {QStringLiteral("JAEN"), QStringLiteral("図書館で本を読みました。")},
    {QStringLiteral("ENJA"), QStringLiteral("I read books in the library.")},
};

// Words never asked before: every so many headwords of the English-Japanese dictionary, simple
// words only, so a first lookup of each reads the index and MeCab afresh.
std::vector<QString> freshEnglishWords(std::size_t count) {
    // Without this index the list is empty and the loops over fresh words do nothing.
    QFile index(QStringLiteral("/usr/share/dictd/freedict-eng-jpn.index"));
    if (!index.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::vector<QString> all;
    for (const QByteArray& line : index.readAll().split('\n')) {
        const QByteArray word = line.left(line.indexOf('\t'));
        if (word.size() > 2 && !word.startsWith("00") &&
            std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            all.push_back(QString::fromLatin1(word));
        }
    }
    std::vector<QString> words;
    // Spreads the choice over the alphabet: 10000 words and a count of 300 give a step of 33. A
    // step of 0 would never advance, hence the minimum of 1 for short lists. The count itself must
    // not be 0.
    const std::size_t step = std::max<std::size_t>(1, all.size() / count);
    for (std::size_t at = 0; at < all.size() && words.size() < count; at += step) {
        words.push_back(all[at]);
    }
    return words;
}

// The French page serves pairs with French on either side, the English page the rest. ENJA with
// "good morning" gives /world/english/?wb_lp=ENJA&before=good%20morning.
std::string pagePath(const QString& pair, const QString& text) {
    const char* page = pair.endsWith(QStringLiteral("FR")) || pair.startsWith(QStringLiteral("FR"))
                           ? "french"
                           : "english";
    return std::string("/world/") + page + "/?wb_lp=" + pair.toStdString() +
           "&before=" + QUrl::toPercentEncoding(text).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // At least one run, as the HTTP lookups and the memory readings are made in the last one.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString service = QStringLiteral(MIRULEX_LOCAL_SERVICE);
    const QString floor = QStringLiteral(MIRULEX_FLOOR_SERVICE);
    QTemporaryDir scratch;
    // The index lies in a temporary folder that is deleted when main returns, so each benchmark
    // builds its own.
    const QString index = scratch.path() + QStringLiteral("/offline.index");

    // What a first start waits for: the dictionaries read, the index laid out and written.
    QElapsedTimer building;
    building.start();
    offline::BuildReport build = offline::buildIndex(offline::SourceFiles::installed());
    // Storing is tried only after a successful build, and both leave their message in build.error.
    if (!build.built || !offline::storeIndexFile(index, build.bytes, build.error)) {
        std::fprintf(stderr, "cannot build the index: %s\n", build.error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("index build: %lld ms (%lld ms before writing), %.1f MiB; goal < 1500 ms\n",
                building.elapsed(), build.milliseconds,
                static_cast<double>(build.bytes.size()) / (1024.0 * 1024.0));

    // Start to first answer, interleaved with the floor.
    std::vector<double> serviceStarts;
    std::vector<double> floorStarts;
    long serviceResident = 0;
    long floorResident = 0;
    std::vector<double> httpLookups;
    std::vector<double> floorRequests;
    // Each run starts the service and then the floor, so a change in the machine's load during the
    // benchmark touches both sets of figures.
    for (int run = 0; run < runs; ++run) {
        const quint16 port = freePort();
        // The service gets the index written above, so its start does not include building one.
        Started ours = startAndAsk(
            service,
            {QStringLiteral("--port"), QString::number(port), QStringLiteral("--index"), index},
            port, pagePath(QStringLiteral("ENJA"), QStringLiteral("umbrella")));
        serviceStarts.push_back(ours.milliseconds);
        const quint16 floorPort = freePort();
        Started bare = startAndAsk(floor, {QString::number(floorPort)}, floorPort, "/");
        floorStarts.push_back(bare.milliseconds);
        // Both servers of the last run are still alive here and are used for the figures that need
        // a running process.
        if (run == runs - 1) {
            // Lookups over HTTP on a kept-alive connection, and the memory they leave resident.
            httplib::Client client("127.0.0.1", port);
            httplib::Client floorClient("127.0.0.1", floorPort);
            client.set_keep_alive(true);
            floorClient.set_keep_alive(true);
            // 100 rounds of the nine lookups give 900 timings for each server. The floor is asked
            // right after each lookup, under the same conditions.
            for (int round = 0; round < 100; ++round) {
                for (const auto& [pair, text] : kLookups) {
                    QElapsedTimer timer;
                    timer.start();
                    (void)client.Get(pagePath(pair, text));
                    httpLookups.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
                    timer.restart();
                    (void)floorClient.Get("/");
                    floorRequests.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
                }
            }
            // Words never asked before fill the service's caches as a day of use would.
            for (const QString& english : freshEnglishWords(300)) {
                (void)client.Get(pagePath(QStringLiteral("ENJA"), english));
            }
            // Read before the processes are stopped, because their /proc files go away with them.
            serviceResident = residentKiB(ours.process->processId());
            floorResident = residentKiB(bare.process->processId());
        }
        // Stopped only now, since the block above needs both; the starts timed in the next run
        // then have no older server beside them.
        stop(ours);
        stop(bare);
    }
    const double start = median(serviceStarts);
    const double floorStart = median(floorStarts);
    std::printf(
        "start to first answer: %.1f ms median (floor %.1f ms, ratio %.2f); goal < 100 ms\n", start,
        floorStart, start / floorStart);

    // Lookups inside the service: the answers as the pages get them, without HTTP.
    auto dictionary = offline::OfflineDictionary::open(offline::SourceFiles::installed(),
                                                       offline::IndexPlaces{{}, index, {}}, {});
    dictionary->waitUntilChecked();
    // The readings with the most entries read the most lines of EDICT.
    std::vector<double> most;
    for (const QString& reading : {QStringLiteral("こう"), QStringLiteral("し"),
                                   QStringLiteral("しょう"), QStringLiteral("かん")}) {
        QElapsedTimer timer;
        timer.start();
        const std::size_t entries = dictionary->japaneseEntries(reading).size();
        // Recorded before the printing, so that output is not part of the time. It also makes the
        // size 1 on the first pass, which selects the opening words of the line.
        most.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        std::printf("%s%s (%zu entries)", most.size() == 1 ? "first entries of " : ", ",
                    reading.toUtf8().constData(), entries);
    }
    std::printf(": %.3f ms at most\n", *std::max_element(most.begin(), most.end()));
    offline::OfflineAnswers answers(std::move(dictionary));
    (void)answers.translation(QStringLiteral("JAEN"), QStringLiteral("図書館で本を読みました。"));
    // The floor: the same answers from a hash table in memory, each asked right after ours.
    QHash<QString, QString> known;
    for (const auto& [pair, text] : kLookups) {
        // The separator keeps the pair and the text apart in the key. Asking here also means that
        // the repeated lookups further down have all been asked before.
        known.insert(pair + u'\x1f' + text, answers.translation(pair, text));
    }
    std::vector<double> floorLookups;
    const auto floorLookup = [&](const QString& pair, const QString& text) {
        QElapsedTimer timer;
        timer.start();
        const QString answer = known.value(pair + u'\x1f' + text);
        // The time includes joining the key, as well as finding the answer.
        floorLookups.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        return answer.size();
    };
    // Adds up the lengths of the floor's answers, so that the report can say when the table found
    // nothing.
    std::size_t floorChars = 0;
    // First lookups: English words never asked before, then the first Japanese word of each.
    std::vector<double> first;
    for (const QString& english : freshEnglishWords(300)) {
        QElapsedTimer timer;
        timer.start();
        const QString japanese = answers.translation(QStringLiteral("ENJA"), english);
        first.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // An answer such as "傘、雨傘" gives "傘", which is then asked in the other direction.
        const QString word = japanese.section(u'、', 0, 0);
        // An empty answer or one that opens with "【" gives no word to ask back, so such an English
        // word adds one timing instead of two.
        if (!word.isEmpty() && !word.startsWith(u'【')) {
            timer.restart();
            (void)answers.translation(QStringLiteral("JAEN"), word);
            first.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        // Most fresh words are not in the table, so the floor's timings hold misses as well as
        // hits.
        floorChars += static_cast<std::size_t>(floorLookup(QStringLiteral("ENJA"), english));
    }
    std::vector<double> inside;
    std::vector<double> words;
    // Each round adds eleven timings to inside, nine lookups, a dictionary entry and an
    // identification, which makes 2200. The six single words give 1200 of their own.
    for (int round = 0; round < 200; ++round) {
        for (const auto& [pair, text] : kLookups) {
            QElapsedTimer timer;
            timer.start();
            (void)answers.translation(pair, text);
            const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            inside.push_back(elapsed);
            if (!text.contains(u' ') && !text.endsWith(u'。')) {
                words.push_back(elapsed);
            }
            floorChars += static_cast<std::size_t>(floorLookup(pair, text));
        }
        QElapsedTimer timer;
        timer.start();
        (void)answers.dictionaryEntry(QStringLiteral("国語辞書"));
        inside.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        (void)answers.identification(QStringLiteral("Heute ist das Wetter schön."));
        inside.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // The median over all the floor's lookups, those beside the fresh words included; both reports
    // below compare with this one figure.
    const double floorInside = percentile(floorLookups, 0.5);
    std::printf(
        "lookup inside the service, asked before: p50 %.4f ms, p95 %.4f ms (words alone p50 %.4f "
        "ms; floor, a hash table of the answers, p50 %.4f ms, ratio %.1f); goal p50 < 0.01 ms\n",
        percentile(inside, 0.5), percentile(inside, 0.95), percentile(words, 0.5), floorInside,
        percentile(inside, 0.5) / floorInside);
    std::printf(
        "first lookup of a word inside the service (%zu English words and their Japanese): p50 "
        "%.3f ms, p95 %.3f ms (floor p50 %.4f ms)%s\n",
        first.size(), percentile(first, 0.5), percentile(first, 0.95), floorInside,
        floorChars == 0 ? " (floor answered nothing)" : "");
    // These timings come from the last run alone, over connections kept open, so they leave out
    // the start of the process.
    const double http = percentile(httpLookups, 0.5);
    const double floorHttp = percentile(floorRequests, 0.5);
    std::printf("lookup over HTTP: p50 %.3f ms (floor %.3f ms, ratio %.2f)\n", http, floorHttp,
                http / floorHttp);
    std::printf(
        "resident memory after %zu lookups and 300 words never asked before: %.1f MiB (floor %.1f "
        "MiB, ratio %.2f); "
        "goal < 50 MiB\n",
        httpLookups.size(), static_cast<double>(serviceResident) / 1024.0,
        static_cast<double>(floorResident) / 1024.0,
        static_cast<double>(serviceResident) / static_cast<double>(floorResident));
    return 0;
}
