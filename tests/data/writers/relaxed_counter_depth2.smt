(benchmark NAME
:logic QF_LRA
:extrafuns ((real_id0 Real))
:extrafuns ((real_id1 Real))
:extrafuns ((real_id2 Real))
:formula
(and (= real_id0 0 )(= (- real_id1 real_id0) 1 )(= (- real_id2 real_id1) 1 )(or (>= real_id0 2 )(>= real_id1 2 )(>= real_id2 2 )))
:assumption
(and (>= real_id0 0 ) (<= real_id0 10 ) )
:assumption
(and (>= real_id1 0 ) (<= real_id1 10 ) )
:assumption
(and (>= real_id2 0 ) (<= real_id2 10 ) )
)
