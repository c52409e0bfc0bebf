// What a measurement file's reader hands on: the points in the file's own time system, before the
// conversion to hours and the errors from the scatter are applied; and the error a reader throws.
// Shared by the readers of the three kinds of measurement file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core_message.h"
#include "inputs_and_data.h"
#include "text_file.h"

// A measurement file that cannot be used: a file error of its own kind, with the same parts.
// `Line()` is the 1-based line of the file the problem is about (empty lines counted), 0 when it
// is about the file as a whole. The readers give the problem as a message id (Message(); the
// catalogue above the core has the words); a problem told by the text file layer (src/fit) or by
// the FITS reader comes as its text (Problem(), Message() without id).
// The three fields of a point, for the messages about them.
enum class Field { kTime, kFlux, kError };

class MeasurementFileError : public TextFileError {
 public:
  using TextFileError::TextFileError;
  MeasurementFileError(const std::string& fileName, int line, CoreMessage problem)
      : TextFileError(fileName, line, problem.id), message_(std::move(problem)) {}
  const CoreMessage& Message() const { return message_; }

 private:
  CoreMessage message_;
};


struct MeasurementPoints {
  struct Point {
    long double time, flux, error;
  };
  std::vector<Point> points;
  bool hasErrors = true;  // false: the errors are to come from the scatter
  std::optional<TimeSystem> timeSystem;  // a FITS header's; text files have none
  std::vector<CoreMessage> notes;
  int outsideWindow = 0;  // points left out by the time window

  // Keeps a point inside the options' time window, counts one outside. Returns whether it was
  // kept; `fail` is called (and must throw) when a kept point would exceed kMaxPointCount.
  template <typename Fail>
  bool Add(const MeasurementReadOptions& options, const Point& point, Fail fail) {
    if (options.window && !(point.time >= options.windowFrom && point.time <= options.windowTo)) {
      ++outsideWindow;
      return false;
    }
    if (static_cast<int>(points.size()) == kMaxPointCount)
      fail(Say("reader.too_many_points", {{"most", std::to_string(kMaxPointCount)}}));
    points.push_back(point);
    return true;
  }
};
