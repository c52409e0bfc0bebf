// The JSON line a run of the built program printed with --json, for the tests that read it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "program_runner.h"

// The object of the run's standard output; a parse error fails the test where it is read.
inline QJsonObject JsonOf(const ProgramResult& run) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
  return document.object();
}
