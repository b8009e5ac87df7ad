# The picture of bench/run: patio against its baseline, and journals against
# cat and wc -l, time against input size on log-log axes.
#   gnuplot -e "patio='P'; journals='J'; out='scaling.png'" bench/scaling.gp
# P holds "n patio-s baseline-s" lines, J holds "MB journals-s wc-s cat-s"
# lines; "-" marks a program that was not run.
set terminal pngcairo size 1400,560 font "DejaVu Sans,11"
set output out
set datafile missing "-"
set logscale xy
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left box opaque
set format x "10^{%T}"
set format y "10^{%T}"

# The guide n * sqrt(n) passes through the baseline at its largest n, where
# starting the process no longer counts.
stats patio using 1:3 nooutput
guide(n) = STATS_max_y * (n / STATS_pos_max_y) ** 1.5

set multiplot layout 1,2
set title "patio: random row, X with probability 0.5"
set xlabel "n (tiles)"
set ylabel "time (s)"
set xrange [5e3:2e8]
plot patio using 1:3 with linespoints lw 2 pt 7 lc rgb "#c0392b" title "baseline", \
     patio using 1:2 with linespoints lw 2 pt 5 lc rgb "#2471a3" title "patio", \
     guide(x) with lines dt 2 lw 1.5 lc rgb "#7f8c8d" title "n·√n (through the baseline)"

set title "journals: one token over 2 letters"
set xlabel "input size (MB)"
set ylabel "time (s)"
set xrange [*:*]
set autoscale x
set format x "%g"
plot journals using 1:3 with linespoints lw 2 pt 9 lc rgb "#7d3c98" title "wc -l", \
     journals using 1:4 with linespoints lw 2 pt 11 lc rgb "#27ae60" title "cat > /dev/null", \
     journals using 1:2 with linespoints lw 2 pt 5 lc rgb "#2471a3" title "journals"
unset multiplot
