// An evaluation output whose messages are written as the program writes them: each through the
// catalogue into the output's console and result file sinks, so that a test reads the lines.
#pragma once

#include <string>

#include "inputs_and_data.h"
#include "message_catalogue.h"

// The output must outlive the campaigns that write to it.
inline void RenderMessages(EvaluationOutput& output) {
  output.messages = [&output](const CoreMessage& message, MessageDestination destination) {
    const std::string text = Text(message);
    output.ConsoleLine(text);
    if (destination == MessageDestination::kConsoleAndResultFile) output.ResultLine(text);
  };
}
