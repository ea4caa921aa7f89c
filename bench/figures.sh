# Sourced by the benchmarks: reading the observer's "name value" lines and summing them up.

# values NAME FILE: the figure's values, one a line.
values() { sed -n "s/^$1 //p" "$2"; }

# Sorted values in, "median min max" out.
spread() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# Values in, the nearest-rank percentile P out.
percentile() {
    sort -n | awk -v p="$1" '{ v[NR] = $1 } END { i = int(NR * p / 100 + 0.999); if (i < 1) i = 1; if (NR) printf "%.2f", v[i] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# Kibibytes in, mebibytes out.
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
