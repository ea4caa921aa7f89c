#pragma once
// What the selection watcher's benchmarks share: the page they select on, the timing of one
// tick and the line that prints a tick's figures against its floor.

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mirulex::bench {

// Key 1 selects the paragraph's first word, key 2 its first ten characters.
inline const std::map<std::string, std::string> kSelectingPages = {
    {"/",
     R"(<!doctype html><html><head><meta charset="utf-8"><title>Bench page</title></head>
<body><h1>Bench heading</h1><p id="words">Some words of a page, 日本語の文も少し。</p>
<script>
document.addEventListener('keydown', event => {
  if (event.key !== '1' && event.key !== '2') return;
  const text = document.getElementById('words').firstChild;
  const range = document.createRange();
  range.setStart(text, 0);
  range.setEnd(text, event.key === '1' ? 4 : 10);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
});
</script></body></html>)"},
};

struct Figures {
    double p50 = 0;
    double p95 = 0;
};

inline Figures percentiles(std::vector<double> milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) {
        return milliseconds.at(
            static_cast<size_t>(share * static_cast<double>(milliseconds.size() - 1)));
    };
    return {at(0.5), at(0.95)};
}

// Milliseconds the work took.
inline double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

inline void printTick(const char* what, const Figures& figures, const Figures& floor) {
    std::printf(
        "  %-44s p50 %7.3f ms  p95 %7.3f ms  | floor p50 %6.3f  p95 %6.3f  (x%.1f, x%.1f)\n", what,
        figures.p50, figures.p95, floor.p50, floor.p95, figures.p50 / floor.p50,
        figures.p95 / floor.p95);
}

}  // namespace mirulex::bench
