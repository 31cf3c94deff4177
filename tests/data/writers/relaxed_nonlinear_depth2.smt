(benchmark NAME
:logic QF_LRA
:extrafuns ((real_id0 Real))
:extrafuns ((real_id1 Real))
:extrafuns ((real_id2 Real))
:extrapreds ((bool_id3))
:extrafuns ((real_id4 Real))
:extrafuns ((real_id5 Real))
:extrafuns ((real_id6 Real))
:extrapreds ((bool_id7))
:extrafuns ((real_id8 Real))
:extrafuns ((real_id9 Real))
:extrafuns ((real_id10 Real))
:extrafuns ((real_id11 Real))
:extrapreds ((bool_id12))
:extrafuns ((real_id13 Real))
:extrafuns ((real_id14 Real))
:extrafuns ((real_id15 Real))
:formula
(and (and (>= real_id2 1 )(not  bool_id3 ))(and (implies (<= real_id6 (/ (~ 1 ) 2 )) bool_id7 )(<= (+ real_id4 real_id1) 4 ))(and (implies (<= real_id11 (/ (~ 1 ) 2 )) bool_id12 )(<= (+ real_id8 real_id9) 4 ))(or (and  bool_id3 (> real_id13 (/ 3 2 )))(and  bool_id7 (> real_id14 (/ 3 2 )))(and  bool_id12 (> real_id15 (/ 3 2 )))))
:assumption
(and (>= real_id0 0 ) (<= real_id0 4 ) )
:assumption
(and (>= real_id1 (~ 1)) (<= real_id1 2 ) )
:assumption
(and (>= real_id2 (~ 2)) (<= real_id2 8 ) )
:assumption
(or (and (<= (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ (~ 1) 1))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 1))) )
(<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ (~ 1) 2))) )
(<= (/ 0 1) real_id0)(<= real_id0 (/ 1 2))(<= (/ (~ 1) 1) real_id1)(<= real_id1 (/ (~ 1) 2)))(and (<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 2))) )
(<= (- (+ (* (/ 0 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 0 1))) )
(<= (/ 0 1) real_id0)(<= real_id0 (/ 1 2))(<= (/ (~ 1) 2) real_id1)(<= real_id1 (/ 0 1)))(and (<= (- (+ (* (/ 0 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 0 1))) )
(<= (- (+ (* (/ 1 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 1 2))) )
(<= (/ 0 1) real_id0)(<= real_id0 (/ 1 2))(<= (/ 0 1) real_id1)(<= real_id1 (/ 1 2)))(and (<= (- (+ (* (/ 1 2) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 2))) )
(<= (- (+ (* (/ 1 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 1 1))) )
(<= (/ 0 1) real_id0)(<= real_id0 (/ 1 2))(<= (/ 1 2) real_id1)(<= real_id1 (/ 1 1)))(and (<= (- (+ (* (/ 1 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 1))) )
(<= (- (+ (* (/ 2 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 2 1))) real_id2)
(<= real_id2 (- (+ (* (/ 2 1) real_id0) (* (/ 0 1) real_id1))(* (/ 0 1) (/ 2 1))) )
(<= (/ 0 1) real_id0)(<= real_id0 (/ 1 2))(<= (/ 1 1) real_id1)(<= real_id1 (/ 2 1)))(and (<= (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 1))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 1))) )
(<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 2))) )
(<= (/ 1 2) real_id0)(<= real_id0 (/ 1 1))(<= (/ (~ 1) 1) real_id1)(<= real_id1 (/ (~ 1) 2)))(and (<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 2))) )
(<= (- (+ (* (/ 0 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 0 1))) )
(<= (/ 1 2) real_id0)(<= real_id0 (/ 1 1))(<= (/ (~ 1) 2) real_id1)(<= real_id1 (/ 0 1)))(and (<= (- (+ (* (/ 0 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 0 1))) )
(<= (- (+ (* (/ 1 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 2))) )
(<= (/ 1 2) real_id0)(<= real_id0 (/ 1 1))(<= (/ 0 1) real_id1)(<= real_id1 (/ 1 2)))(and (<= (- (+ (* (/ 1 2) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 2))) )
(<= (- (+ (* (/ 1 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 1))) )
(<= (/ 1 2) real_id0)(<= real_id0 (/ 1 1))(<= (/ 1 2) real_id1)(<= real_id1 (/ 1 1)))(and (<= (- (+ (* (/ 1 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 1))) )
(<= (- (+ (* (/ 2 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 2 1))) real_id2)
(<= real_id2 (- (+ (* (/ 2 1) real_id0) (* (/ 1 2) real_id1))(* (/ 1 2) (/ 2 1))) )
(<= (/ 1 2) real_id0)(<= real_id0 (/ 1 1))(<= (/ 1 1) real_id1)(<= real_id1 (/ 2 1)))(and (<= (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 1))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ (~ 1) 1))) )
(<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 2))) )
(<= (/ 1 1) real_id0)(<= real_id0 (/ 4 1))(<= (/ (~ 1) 1) real_id1)(<= real_id1 (/ (~ 1) 2)))(and (<= (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ (~ 1) 2))) real_id2)
(<= real_id2 (- (+ (* (/ (~ 1) 2) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ (~ 1) 2))) )
(<= (- (+ (* (/ 0 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 0 1))) )
(<= (/ 1 1) real_id0)(<= real_id0 (/ 4 1))(<= (/ (~ 1) 2) real_id1)(<= real_id1 (/ 0 1)))(and (<= (- (+ (* (/ 0 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 0 1))) real_id2)
(<= real_id2 (- (+ (* (/ 0 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 0 1))) )
(<= (- (+ (* (/ 1 2) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 2))) )
(<= (/ 1 1) real_id0)(<= real_id0 (/ 4 1))(<= (/ 0 1) real_id1)(<= real_id1 (/ 1 2)))(and (<= (- (+ (* (/ 1 2) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 2))) real_id2)
(<= real_id2 (- (+ (* (/ 1 2) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 1 2))) )
(<= (- (+ (* (/ 1 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 1))) )
(<= (/ 1 1) real_id0)(<= real_id0 (/ 4 1))(<= (/ 1 2) real_id1)(<= real_id1 (/ 1 1)))(and (<= (- (+ (* (/ 1 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 1 1))) real_id2)
(<= real_id2 (- (+ (* (/ 1 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 1 1))) )
(<= (- (+ (* (/ 2 1) real_id0) (* (/ 4 1) real_id1))(* (/ 4 1) (/ 2 1))) real_id2)
(<= real_id2 (- (+ (* (/ 2 1) real_id0) (* (/ 1 1) real_id1))(* (/ 1 1) (/ 2 1))) )
(<= (/ 1 1) real_id0)(<= real_id0 (/ 4 1))(<= (/ 1 1) real_id1)(<= real_id1 (/ 2 1))))
:assumption
(and (>= real_id4 0 ) (<= real_id4 4 ) )
:assumption
(and (>= real_id5 0 ) (<= real_id5 4 ) )
:assumption
(or (and (<= (/ (~ 1 ) 1) real_id1) (<= real_id1(/ (~ 1 ) 2)) (<= real_id5(+ (* (/ (~ 3 ) 2)(- real_id1 (/ (~ 1 ) 1))) (/ 1 1))) (>= real_id5(+ (* (/ (~ 2 ) 1)(- real_id1 (/ (~ 1 ) 1))) (/ 1 1))) (>= real_id5(+ (* (/ (~ 1 ) 1)(- real_id1 (/ (~ 1 ) 2))) (/ 1 4))))(and (<= (/ (~ 1 ) 2) real_id1) (<= real_id1(/ 0 1)) (<= real_id5(+ (* (/ (~ 1 ) 2)(- real_id1 (/ (~ 1 ) 2))) (/ 1 4))) (>= real_id5(+ (* (/ (~ 1 ) 1)(- real_id1 (/ (~ 1 ) 2))) (/ 1 4))) (>= real_id5(+ (* (/ 0 1)(- real_id1 (/ 0 1))) (/ 0 1))))(and (<= (/ 0 1) real_id1) (<= real_id1(/ 1 2)) (<= real_id5(+ (* (/ 1 2)(- real_id1 (/ 0 1))) (/ 0 1))) (>= real_id5(+ (* (/ 0 1)(- real_id1 (/ 0 1))) (/ 0 1))) (>= real_id5(+ (* (/ 1 1)(- real_id1 (/ 1 2))) (/ 1 4))))(and (<= (/ 1 2) real_id1) (<= real_id1(/ 1 1)) (<= real_id5(+ (* (/ 3 2)(- real_id1 (/ 1 2))) (/ 1 4))) (>= real_id5(+ (* (/ 1 1)(- real_id1 (/ 1 2))) (/ 1 4))) (>= real_id5(+ (* (/ 2 1)(- real_id1 (/ 1 1))) (/ 1 1))))(and (<= (/ 1 1) real_id1) (<= real_id1(/ 2 1)) (<= real_id5(+ (* (/ 3 1)(- real_id1 (/ 1 1))) (/ 1 1))) (>= real_id5(+ (* (/ 2 1)(- real_id1 (/ 1 1))) (/ 1 1))) (>= real_id5(+ (* (/ 4 1)(- real_id1 (/ 2 1))) (/ 4 1)))))
:assumption
(and (>= real_id6 (~ 4)) (<= real_id6 4 ) )
:assumption
(= real_id6 (- real_id4 real_id5))
:assumption
(and (>= real_id8 0 ) (<= real_id8 4 ) )
:assumption
(and (>= real_id9 (~ 1)) (<= real_id9 2 ) )
:assumption
(and (>= real_id10 0 ) (<= real_id10 4 ) )
:assumption
(or (and (<= (/ (~ 1 ) 1) real_id9) (<= real_id9(/ (~ 1 ) 2)) (<= real_id10(+ (* (/ (~ 3 ) 2)(- real_id9 (/ (~ 1 ) 1))) (/ 1 1))) (>= real_id10(+ (* (/ (~ 2 ) 1)(- real_id9 (/ (~ 1 ) 1))) (/ 1 1))) (>= real_id10(+ (* (/ (~ 1 ) 1)(- real_id9 (/ (~ 1 ) 2))) (/ 1 4))))(and (<= (/ (~ 1 ) 2) real_id9) (<= real_id9(/ 0 1)) (<= real_id10(+ (* (/ (~ 1 ) 2)(- real_id9 (/ (~ 1 ) 2))) (/ 1 4))) (>= real_id10(+ (* (/ (~ 1 ) 1)(- real_id9 (/ (~ 1 ) 2))) (/ 1 4))) (>= real_id10(+ (* (/ 0 1)(- real_id9 (/ 0 1))) (/ 0 1))))(and (<= (/ 0 1) real_id9) (<= real_id9(/ 1 2)) (<= real_id10(+ (* (/ 1 2)(- real_id9 (/ 0 1))) (/ 0 1))) (>= real_id10(+ (* (/ 0 1)(- real_id9 (/ 0 1))) (/ 0 1))) (>= real_id10(+ (* (/ 1 1)(- real_id9 (/ 1 2))) (/ 1 4))))(and (<= (/ 1 2) real_id9) (<= real_id9(/ 1 1)) (<= real_id10(+ (* (/ 3 2)(- real_id9 (/ 1 2))) (/ 1 4))) (>= real_id10(+ (* (/ 1 1)(- real_id9 (/ 1 2))) (/ 1 4))) (>= real_id10(+ (* (/ 2 1)(- real_id9 (/ 1 1))) (/ 1 1))))(and (<= (/ 1 1) real_id9) (<= real_id9(/ 2 1)) (<= real_id10(+ (* (/ 3 1)(- real_id9 (/ 1 1))) (/ 1 1))) (>= real_id10(+ (* (/ 2 1)(- real_id9 (/ 1 1))) (/ 1 1))) (>= real_id10(+ (* (/ 4 1)(- real_id9 (/ 2 1))) (/ 4 1)))))
:assumption
(and (>= real_id11 (~ 4)) (<= real_id11 4 ) )
:assumption
(= real_id11 (- real_id8 real_id10))
:assumption
(and (>= real_id13 0 ) (<= real_id13 12 ) )
:assumption
(= real_id13(* 3  real_id0))
:assumption
(and (>= real_id14 0 ) (<= real_id14 12 ) )
:assumption
(= real_id14(* 3  real_id4))
:assumption
(and (>= real_id15 0 ) (<= real_id15 12 ) )
:assumption
(= real_id15(* 3  real_id8))
)
