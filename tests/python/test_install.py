"""cmake --install puts the package (its layer, the epoch series' timings.py, its texts and the extension) into
site-packages under the prefix given, and it imports and
computes from there alone (not from the build folder); the extension loads no Qt library."""

import os
import subprocess
import sys

BUILD = os.environ["ECLIPSEFIT_BUILD_DIR"]
SITE = os.environ["ECLIPSEFIT_PYTHON_INSTALL_DIR"]


def test_installs_into_the_prefix_and_imports_from_there(tmp_path):
    subprocess.run([os.environ["CMAKE_COMMAND"], "--install", BUILD, "--prefix", str(tmp_path)], check=True,
                   capture_output=True)
    site = tmp_path / SITE
    assert sorted(p.name.split(".")[0] for p in (site / "eclipsefit").iterdir()) == ["__init__", "_eclipsefit", "_texts", "timings"]
    script = ("import eclipsefit, numpy as np; print(eclipsefit.__file__); "
              "print(eclipsefit.model(np.array([2.75]), [2.75, 11.24, 0.72, 0.0707, 0, 0.3926, 0, 0])[0])")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    out = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True,
                         check=True).stdout.split()
    assert out[0] == str(site / "eclipsefit" / "__init__.py")
    # At mid-eclipse the small body is wholly behind the front disk: Fs alone.
    assert float(out[1]) == 0.0
    # The extension's refusals take their words from the installed table of texts.
    script = ("import eclipsefit, numpy as np\ntry:\n    eclipsefit.fit(np.array([1.0, 2.0]), np.array([1.0, 1.0]), "
              "np.array([0.0, 0.1]), lang='en')\nexcept ValueError as refused:\n    print(refused)")
    out = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True,
                         check=True).stdout
    assert out == "error[0]: is zero or not finite after the magnification\n"


def test_the_extension_loads_no_qt():
    # The core library still links the graphics libraries and Qt; the extension uses none of it
    # and must not bring Qt's libraries into a notebook's process.
    script = "import eclipsefit; print(open('/proc/self/maps').read())"
    env = dict(os.environ, PYTHONPATH=os.path.join(BUILD, "python"))
    maps = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                          check=True).stdout
    assert "_eclipsefit" in maps
    assert "libQt" not in maps
