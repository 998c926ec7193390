# Sourced by the scripts that compare builds frame by frame: the states of
# the knot they draw, as orbis-render arguments (one zoom and TAB seed each).
states=(
  "--frame 0"
  "--frame 77 --keys add,add,add"
  "--frame 200 --keys tab:4660"
  "--frame 13 --keys tab:0x5E0A,subtract,subtract"
)
