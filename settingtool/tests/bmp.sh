# Test bitmaps for the shell tests: 1-bit .BMP files with 62 bytes of headers.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }

# A bitmap of width x height whose pixel bytes are all 0 (every pixel prints a dot).
mkbmp() {  # file width height [bits-per-pixel]
  local stride=$(( (($2 + 31) >> 3) & ~3 )) bpp=${4:-1}
  local size=$((62 + stride * $3))
  { printf 'BM'; le32 $size; le32 0; le32 62; le32 40; le32 "$2"; le32 "$3"; printf '\x01\x00'
    printf "\\x$(printf %02x $bpp)\\x00"; le32 0; le32 $((stride * $3)); le32 0; le32 0; le32 0; le32 0
    le32 0; le32 16777215; head -c $((stride * $3)) /dev/zero; } >"$1"
}

