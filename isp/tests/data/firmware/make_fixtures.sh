#!/usr/bin/env bash
# Rebuilds the firmware fixtures of the image tests with real tools (sdcc, packihx, makebin,
# srec_cat; Debian packages sdcc and srecord). Run it in this folder; commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An 8051 program built by SDCC: packihx output (records out of address order, no line end after
# the last record) and makebin's image of the same program (gaps filled with 0xFF).
sdcc -mmcs51 --code-loc 0x0000 blink.c -o "$tmp/blink.ihx"
packihx "$tmp/blink.ihx" > blink.hex
makebin -p "$tmp/blink.ihx" blink.bin

# 1280 bytes of a repeating 23-byte pattern, written by srec_cat as Intel HEX in 16- and 32-byte
# records (with its leading linear address record), and with segment records at 0x8000.
srec_cat -generate 0 0x500 -repeat-data 0x00 0x11 0x22 0x33 0x44 0x55 0x66 0x77 0x88 0x99 0xAA 0xBB \
  0xCC 0xDD 0xEE 0xFF 0x01 0x23 0x45 0x67 0x89 0xAB 0xCD -o pattern.bin -binary
srec_cat pattern.bin -binary -o srec_16.hex -intel -obs=16
srec_cat pattern.bin -binary -o srec_32.hex -intel -obs=32
srec_cat pattern.bin -binary -offset 0x8000 -o srec_seg_8000.hex -intel --address-length=3 -obs=32

# The first 512 bytes of the pattern at 0xFF00, crossing 64 KB: once with extended linear address
# records (04), once with extended segment address records (02).
srec_cat pattern.bin -binary -crop 0 0x200 -offset 0xFF00 -o srec_cross_linear.hex -intel -obs=32
srec_cat pattern.bin -binary -crop 0 0x200 -offset 0xFF00 -o srec_cross_segment.hex -intel --address-length=3 -obs=32
