(benchmark NAME
:logic QF_LRA
:extrafuns ((real_id0 Real))
:formula
(and (= real_id0 0 )(or (>= real_id0 2 )))
:assumption
(and (>= real_id0 0 ) (<= real_id0 10 ) )
)
