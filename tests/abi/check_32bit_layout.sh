#!/usr/bin/env bash
# Compiles every layout check of this folder for a 32-bit target: the
# static_asserts inside fail the build when a record word moves.
set -euo pipefail
cd "$(dirname "$0")/../.."
for check in tests/abi/layout32_*.cpp; do
  g++ -m32 -std=c++17 -fsyntax-only -Wall -Iinclude "$check"
  echo "32-bit layout ok: $check"
done
