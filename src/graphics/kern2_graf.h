// Line width and ellipses on the current surface.
#pragma once

void SetLineWidth(int width);
void DrawEllipse(int x, int y, int radiusX, int radiusY);
