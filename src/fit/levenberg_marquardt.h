// Levenberg-Marquardt fitter for the eclipse model: MRQMIN performs one damped step per call,
// driven by its caller; ComputeCurvature builds the curvature matrix, gradient and chi²; GAUSSJ is a
// Gauss-Jordan solver with full pivoting; SortCovariance spreads the free parameters' covariance over
// the full parameter order. All arrays are 1-based; element 0 is unused.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "eclipse_model.h"
#include "model_options.h"

constexpr int kMatrixSize = 8;

// 8 x 8 matrix, element [row][column] with rows and columns 1..8.
using Matrix = std::array<std::array<long double, kMatrixSize + 1>, kMatrixSize + 1>;
// Right-hand sides of GAUSSJ: 8 x 1, element [row][1].
using RhsMatrix = std::array<std::array<long double, 2>, kMatrixSize + 1>;
// LISTA: parameter indices 1..8 in entries 1..8, the free ones first.
using ParameterList = std::array<int, kMatrixSize + 1>;

// Where a fitter message line goes.
enum class MessageDestination { kConsoleOnly, kConsoleAndResultFile };
using MessageSink = std::function<void(const std::string& line, MessageDestination destination)>;

// Work space of the curvature sums: the derivatives of each parameter at every point, and the
// residuals.
struct CurvatureColumns {
  std::vector<long double> derivatives;
  std::vector<long double> residuals;
  // The geometry of an exposure's sub-samples the latest model pass formed (see model_options.h).
  SubsampleGeometries subsampleGeometries;
  // A block's model points and weights (1-based), for a step formed block by block.
  std::vector<ModelPoint> blockModel;
  std::vector<long double> blockWeights;
};

// State the fitter keeps from one MRQMIN call of a fit to the next. The caller owns it (one per fit in
// progress) and passes it unchanged between the calls of one fit. Messages go to `messages` when set.
struct FitterState {
  std::array<long double, kMatrixSize + 1> gradient{};
  long double bestChi2 = 0;
  MessageSink messages;
  // The model the fit uses: the plain one unless the options ask for more.
  ModelOptions modelOptions;
  // Work space: the model at every point of the latest trial and the points' weights.
  std::vector<ModelPoint> model;
  std::vector<long double> weights;
  // The flux errors the weights were formed from (NaN where none was yet).
  std::vector<long double> weightErrors;
  CurvatureColumns columns;
  // Threads the model, the derivative columns and the curvature sums of a step may share out
  // (the caller's own among them; 1 or less: the caller's alone). Every value is formed as on one
  // thread: the points' values are each a point's own, each sum still takes its terms in
  // ascending point order on one thread, so the bits do not depend on the count. Below
  // kPointsPerFitterThread points per thread fewer threads take part.
  int threads = 1;
};

constexpr int kPointsPerFitterThread = 2048;

// From this many points on, a fit whose step runs on one thread forms it block by block
// (kFitterBlockPoints points at a time): the model, the weights, the derivative columns and the
// residuals of one block, the sums carried on from block to block in point order. Its work space is
// then a few blocks, not the whole series: a long series on many threads needs little memory
// besides the series itself. Every value is the one formed over all points at once.
constexpr int kBlockedFitPoints = 16384;
constexpr int kFitterBlockPoints = 1024;

// One call of the fitter. lambda < 0 starts a fit (completes LISTA, initialises) and makes one step;
// lambda > 0 makes one step; lambda == 0 leaves the sorted covariance matrix and changes nothing else.
// A step forms the trial's chi² first and its curvature only when the trial is taken; after a
// rejected step the covariance matrix holds GAUSSJ's inverse of the damped curvature.
// times, values and errors are 1-based arrays holding pointCount entries from index 1.
void MRQMIN(const long double* times, const long double* values, const long double* errors,
            int pointCount, ParameterVector& parameters, int np, ParameterList& lista, int nf,
            Matrix& covariance, Matrix& curvature, long double& chi2, long double& lambda, bool& ok,
            FitterState& state);

// Puts the parameters missing from lista[1..nf] behind them (MRQMIN's first call of a fit). False,
// after the messages, when an index occurs twice or the list does not come out with np entries.
bool CompleteList(ParameterList& lista, int np, int nf, const MessageSink& messages);

// Curvature matrix, gradient and chi² of `parameters` over all points (used by MRQMIN).
void ComputeCurvature(const long double* times, const long double* values, const long double* errors,
                      int pointCount, const ParameterVector& parameters, int np,
                      const ParameterList& lista, int nf, Matrix& curvature,
                      std::array<long double, kMatrixSize + 1>& gradient, long double& chi2);

// Solves a·x = b in place for m right-hand-side columns: a becomes the inverse of its leading n x n
// block, b the solutions. A zero (or NaN) pivot reports the singular-matrix message and sets ok false.
void GAUSSJ(Matrix& a, int n, RhsMatrix& b, int m, bool& ok, const MessageSink& messages);

void SortCovariance(Matrix& covariance, int np, const ParameterList& lista, int nf);
