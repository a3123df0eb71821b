; A 64 KiB UxROM program that spends its whole life in native code while the hard cases of the
; native contract keep happening under it: NMIs every frame and frame IRQs of the audio unit arrive
; at opcode fetches, a looping DMC sample steals cycles with its DMA, the main loop starts OAM DMA,
; and a routine at $8000 switches the bank it runs from and carries on in the other bank.

.segment "HEADER"
  .byte "NES", $1A
  .byte 4            ; 4 x 16 KiB PRG
  .byte 0            ; CHR RAM
  .byte $21          ; mapper 2, vertical mirroring
  .byte 0
  .res 8, 0

nmi_count = $10
irq_count = $11
hop_count = $12
back_count = $13
spin = $14

.segment "BANK0"
hop:                       ; $8000: switch to bank 1, which continues at $8008
  ldx #1
  lda bank_ids, x
  sta bank_ids, x
  .res 10, $EA
back:                      ; $8012: bank 1 switched back to us
  inc back_count
  rts

.segment "BANK1"
  .res 8, $EA
  inc hop_count            ; $8008
  ldx #0
  lda bank_ids, x
  sta bank_ids, x          ; back to bank 0, at $8012

.segment "BANK2"

.segment "FIXED"
; UxROM has bus conflicts: the written value must match the ROM byte at the address.
bank_ids:
  .byte 0, 1, 2

reset:
  sei
  cld
  ldx #$FF
  txs
  inx
  stx $2000
  stx $2001
  lda bank_ids, x
  sta bank_ids, x
@wait1:
  bit $2002
  bpl @wait1
@wait2:
  bit $2002
  bpl @wait2
  lda #$4F                 ; DMC: loop, fastest rate, no IRQ
  sta $4010
  lda #$00                 ; sample at $C000, 17 bytes
  sta $4012
  lda #$01
  sta $4013
  lda #$10
  sta $4015
  lda #$00                 ; frame counter: 4-step with its IRQ
  sta $4017
  lda #$80
  sta $2000
  cli
main:
  inc spin
  lda spin
  and #$0F
  bne @no_dma
  lda #$02
  sta $4014
@no_dma:
  jsr hop
  jmp main

nmi:
  pha
  inc nmi_count
  pla
  rti

irq:
  pha
  lda $4015                ; acknowledges the frame IRQ
  inc irq_count
  pla
  rti

.segment "VECTORS"
  .word nmi, reset, irq
