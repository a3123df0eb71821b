; A 128 KiB UxROM program whose reset code is the start-up stub that the stand-in emitter
; compiles to native code: its page 31 sits at $F000 from power-on, the stub at $FFE0 hands
; over to main code at $CCC6, which the interpreter runs.

.segment "HEADER"
  .byte "NES", $1A
  .byte 8            ; 8 x 16 KiB PRG
  .byte 0            ; CHR RAM
  .byte $21          ; mapper 2, vertical mirroring
  .byte 0
  .res 8, 0

.segment "BANKS"
  ; Banks 0-6: each starts with its own number, so bank switches show in reads of $8000.
  .repeat 7, bank
    .byte bank
    .res $3FFF, bank
  .endrepeat

.segment "FIXED"
frame_count = $10
spin_count = $11

; UxROM has bus conflicts: the written value must match the ROM byte at the address.
bank_numbers:
  .byte 0, 1, 2, 3, 4, 5, 6

.segment "MAIN"
main:                      ; $CCC6
  bit $2002
@wait1:
  bit $2002
  bpl @wait1
@wait2:
  bit $2002
  bpl @wait2
  lda #$20
  sta $2006
  lda #$00
  sta $2006
  ldx #0
@fill:
  txa
  sta $2007
  inx
  bne @fill
  lda #$88
  sta $2000
  lda #$0A
  sta $2001
@spin:
  inc spin_count
  lda $8000
  sta $0300
  jmp @spin

nmi:
  pha
  txa
  pha
  inc frame_count
  lda frame_count
  and #7
  cmp #7
  bcs @keep
  tax
  lda bank_numbers, x
  sta bank_numbers, x
@keep:
  pla
  tax
  pla
  rti

irq:
  rti

.segment "STUB"
reset:                     ; $FFE0: the stub
  sei
  lda #$08
  sta $2000
  ldx #$00
  stx $2001
  stx $8000
  stx $4017
  stx $4015
  dex
  txs
  jmp main

.segment "VECTORS"
  .word nmi, reset, irq
