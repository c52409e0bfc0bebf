#!/usr/bin/env bash
# The built program computes the same bits on every x86-64 processor: it imports no long double
# transcendental function from the C library (their last bits come from the x87 instructions
# fpatan, fyl2x, f2xm1, fsin, ..., which Intel and AMD processors round differently) and contains
# none of those instructions itself.
# Usage: processor_independent_math_test.sh <eclipsefit binary>
set -euo pipefail
program=$1

# The long double functions of libm that rest on x87 transcendental instructions, also under the
# __NAME_finite names older C libraries linked for them.
functions='acosl|asinl|atanl|atan2l|cosl|sinl|tanl|sincosl|coshl|sinhl|tanhl|acoshl|asinhl|atanhl'
functions+='|expl|exp2l|exp10l|expm1l|logl|log10l|log1pl|log2l|powl|erfl|erfcl|lgammal|tgammal'
imported=$(nm -D --undefined-only "$program" | awk '{ sub(/@.*/, "", $2); print $2 }')
found_functions=$(grep -E -x "(__)?($functions)(_finite)?" <<<"$imported" || true)

# The x87 transcendental instructions, as objdump names them.
instructions='fpatan|fptan|fsin|fcos|fsincos|fyl2x|fyl2xp1|f2xm1'
found_instructions=$(objdump -d --no-show-raw-insn "$program" |
  grep -E "^ *[0-9a-f]+:"$'\t'"($instructions)( |$)" || true)

status=0
if [ -n "$found_functions" ]; then
  echo "$program imports long double transcendental functions:" $found_functions
  status=1
fi
if [ -n "$found_instructions" ]; then
  echo "$program contains x87 transcendental instructions:"
  echo "$found_instructions"
  status=1
fi
# The check itself must see the program: a symbol table with the C library in it.
if ! grep -q -x "printf\|fprintf\|snprintf" <<<"$imported"; then
  echo "nm -D found none of the C library functions $program is known to import"
  status=1
fi
[ "$status" -eq 0 ] && echo "no long double transcendental import, no x87 transcendental instruction"
exit "$status"
