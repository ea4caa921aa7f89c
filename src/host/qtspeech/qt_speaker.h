#pragma once

#include <QString>
#include <memory>

#include "host/speaker.h"

namespace mirulex::host {

// The speaker of Qt TextToSpeech (on Debian, its speech-dispatcher plug-in). The engine lives
// on a thread of its own: connecting to the speech server, and every request to it, may take
// as long as the server does.
[[nodiscard]] std::unique_ptr<Speaker> makeQtSpeaker(Speaker::ProblemSink problems,
                                                     QString engine = {});

}  // namespace mirulex::host
