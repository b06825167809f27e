#!/usr/bin/env bash
# Sets up, builds and compares the two sample documents, writing the
# highlighted copy of the new one to build/marked.pdf.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target olvarix-backend
./build/olvarix-backend samples/old.pdf samples/new.pdf build/marked.pdf
