; Tarnowick demo: the word TARNOWICK in large brick letters under a starry sky, a bouncing
; ball and drifting stars as sprites, and a looping tune on pulse 1, triangle and noise.
; NROM-128 (mapper 0), 16 KiB PRG, 8 KiB CHR ROM. Assemble with ca65, link with nrom.cfg.

.linecont +                      ; long tables and tile pictures span several lines

; ---------------------------------------------------------------------------------------------
; Hardware registers

PPUCTRL      = $2000
PPUMASK      = $2001
PPUSTATUS    = $2002
OAMADDR      = $2003
PPUSCROLL    = $2005
PPUADDR      = $2006
PPUDATA      = $2007

SQ1_VOL      = $4000
SQ1_SWEEP    = $4001
SQ1_LO       = $4002
SQ1_HI       = $4003
TRI_LINEAR   = $4008
TRI_LO       = $400A
TRI_HI       = $400B
NOISE_VOL    = $400C
NOISE_PERIOD = $400E
NOISE_LENGTH = $400F
DMC_FREQ     = $4010
OAM_DMA      = $4014
APU_STATUS   = $4015
APU_FRAME    = $4017

CTRL_NMI        = %10000000
CTRL_STEP_DOWN  = %00000100     ; PPUDATA steps +32: down a nametable column
MASK_SHOW_ALL   = %00011110     ; background and sprites, left 8 pixels included

; ---------------------------------------------------------------------------------------------
; Tiles (CHR page 0 holds background and sprite tiles alike)

TILE_BLANK        = $00         ; brick tile with no bricks
TILE_BORDER       = $10
TILE_STAR_DOT     = $11
TILE_STAR_CROSS   = $12
TILE_BAR          = $13
TILE_BALL         = $20         ; four tiles: top-left, top-right, bottom-left, bottom-right
TILE_SPARK_BIG    = $24
TILE_SPARK_SMALL  = $25

; Background palettes
PAL_FRAME     = 0               ; border and background stars
PAL_TITLE     = 1
PAL_BAR       = 2
; Sprite attribute bytes
SPRITE_BALL   = 0
SPRITE_SPARK  = %00100000 | 1   ; behind the background, so stars pass behind the letters

; ---------------------------------------------------------------------------------------------
; Layout

.define TITLE "TARNOWICK"
TITLE_ROW      = 12             ; four tile rows: 12..15, a whole attribute row
TITLE_COLUMN   = (32 - 3 * .strlen(TITLE)) / 2
BAR_ROW        = 17

.define NT_ADDR(row, column)  ($2000 + (row) * 32 + (column))
; One attribute byte: the palettes of its top-left, top-right, bottom-left and bottom-right 16x16 areas.
.define ATTR(tl, tr, bl, br)  ((tl) | ((tr) << 2) | ((bl) << 4) | ((br) << 6))

OAM            = $0200          ; page copied to sprite memory by DMA every frame
OAM_BALL       = OAM
OAM_SPARKS     = OAM + 4 * 4
SPARK_COUNT    = 8

BALL_LEFT      = 8              ; the ball stays inside the one-tile frame
BALL_RIGHT     = 256 - 8 - 16
BALL_FLOOR     = 240 - 8 - 16   ; top line of the ball when it touches the bottom frame
BOUNCE_HEIGHT  = 88
BOUNCE_FRAMES  = 64

; ---------------------------------------------------------------------------------------------
; Zero-page variables (all cleared at reset)

.segment "ZEROPAGE"
frame_count:    .res 1          ; bumped by every NMI; the main loop waits on it
ppu_ctrl_shadow:.res 1          ; what the NMI writes to PPUCTRL and PPUMASK
ppu_mask_shadow:.res 1
list_ptr:       .res 2          ; screen list being drawn
list_control:   .res 1
ball_x:         .res 1
ball_dx:        .res 1          ; +1 or -1
ball_phase:     .res 1          ; frame within one bounce
spark_x:        .res SPARK_COUNT
song_row:       .res 1
row_timer:      .res 1          ; frames left in the current row; 0 starts the next
pulse_volume:   .res 1
bass_gate:      .res 1          ; frames until the bass note is cut; 0 when silent
noise_volume:   .res 1
noise_decay:    .res 1

; ---------------------------------------------------------------------------------------------
.segment "HEADER"
    .byte "NES", $1A
    .byte 1                     ; PRG ROM: 1 x 16 KiB
    .byte 1                     ; CHR ROM: 1 x 8 KiB
    .byte %00000001             ; mapper 0, vertical mirroring, no battery, no trainer
    .byte %00000000             ; mapper 0, plain iNES
    .byte 0                     ; no PRG RAM size given
    .res 7, 0

; ---------------------------------------------------------------------------------------------
.segment "CODE"

reset:
    sei
    cld
    ldx #$40
    stx APU_FRAME               ; no frame IRQ
    ldx #$FF
    txs
    inx
    stx PPUCTRL                 ; no NMI until the picture is ready
    stx PPUMASK
    stx DMC_FREQ                ; no DMC IRQ
    stx APU_STATUS              ; all channels quiet

    ; The PPU ignores writes until it has warmed up: wait out two vertical blanks.
    bit PPUSTATUS               ; drop a vblank flag left over from before reset
@first_vblank:
    bit PPUSTATUS
    bpl @first_vblank

    ; Clear RAM in the meantime, inline: the stack page is cleared too, so nothing may be on it.
    ; The sprite page gets $FF so that unused sprites sit below the picture.
    ldx #0
@clear_ram:
    lda #0
    sta $0000,x
    sta $0100,x
    sta $0300,x
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $0700,x
    lda #$FF
    sta OAM,x
    inx
    bne @clear_ram

@second_vblank:
    bit PPUSTATUS
    bpl @second_vblank

    jsr load_palette
    jsr clear_nametables
    lda #<screen_list
    sta list_ptr
    lda #>screen_list
    sta list_ptr+1
    jsr draw_screen_list

    jsr start_sprites
    jsr music_init

    ; The NMI turns rendering on at its next vblank, so the first frame shows a whole picture.
    lda #MASK_SHOW_ALL
    sta ppu_mask_shadow
    lda #CTRL_NMI
    sta ppu_ctrl_shadow
    bit PPUSTATUS               ; a pending vblank flag would fire the NMI mid-frame
    sta PPUCTRL

main_loop:
    lda frame_count
@wait_for_nmi:
    cmp frame_count
    beq @wait_for_nmi
    jsr move_ball
    jsr move_sparks
    jmp main_loop

; Vertical blank: sprites, scroll and rendering first while the PPU is idle, then the tune.
nmi:
    pha
    txa
    pha
    tya
    pha

    lda #0
    sta OAMADDR
    lda #>OAM
    sta OAM_DMA
    bit PPUSTATUS               ; the next PPUSCROLL write is the X scroll
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda ppu_ctrl_shadow
    sta PPUCTRL
    lda ppu_mask_shadow
    sta PPUMASK

    jsr music_tick
    inc frame_count

    pla
    tay
    pla
    tax
    pla
irq:
    rti

load_palette:
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@copy:
    lda palettes,x
    sta PPUDATA
    inx
    cpx #32
    bne @copy
    rts

; Blank tiles and palette 0 from $2000 to $2FFF: every nametable under any mirroring.
clear_nametables:
    lda #$20
    sta PPUADDR
    lda #$00
    sta PPUADDR
    lda #TILE_BLANK             ; also attribute 0: palette 0 everywhere
    ldy #16                     ; pages of 256 bytes
    ldx #0
@fill:
    sta PPUDATA
    inx
    bne @fill
    dey
    bne @fill
    rts

; Screen list: entries of PPU address (high byte first), a control byte and data; a high
; address byte of 0 ends the list. Control bit 7: step down a column instead of along a row;
; bit 6: repeat the single data byte; bits 0-5: count of bytes written (1-63).
LIST_DOWN   = %10000000
LIST_REPEAT = %01000000
LIST_COUNT  = %00111111

draw_screen_list:
    ldy #0
@entry:
    lda (list_ptr),y
    beq @done
    ldy #2
    lda (list_ptr),y
    sta list_control
    ; Set the step before the address: PPUCTRL also writes part of the PPU's address latch,
    ; which the two PPUADDR writes then fill.
    lda #0                      ; NMI stays off while drawing
    bit list_control            ; N: LIST_DOWN
    bpl @set_step
    lda #CTRL_STEP_DOWN
@set_step:
    sta PPUCTRL
    ldy #0
    lda (list_ptr),y
    sta PPUADDR
    iny
    lda (list_ptr),y
    sta PPUADDR
    ldy #3
    lda list_control
    and #LIST_COUNT
    tax
    bit list_control            ; V: LIST_REPEAT
    bvs @repeat
@copy:
    lda (list_ptr),y
    sta PPUDATA
    iny
    dex
    bne @copy
    beq @next
@repeat:
    lda (list_ptr),y
    iny
@fill:
    sta PPUDATA
    dex
    bne @fill
@next:
    tya                         ; move the pointer past the entry so Y starts at 0 again
    clc
    adc list_ptr
    sta list_ptr
    bcc @entry_at_zero
    inc list_ptr+1
@entry_at_zero:
    ldy #0
    beq @entry
@done:
    lda #0
    sta PPUCTRL                 ; back to stepping along a row
    rts

; ---------------------------------------------------------------------------------------------
; Sprites

start_sprites:
    lda #BALL_LEFT + 32
    sta ball_x
    lda #1
    sta ball_dx
    ldx #3
@ball_tiles:
    txa
    asl a
    asl a
    tay
    txa
    clc
    adc #TILE_BALL
    sta OAM_BALL+1,y
    lda #SPRITE_BALL
    sta OAM_BALL+2,y
    dex
    bpl @ball_tiles

    ldx #SPARK_COUNT - 1
@spark_start:
    lda spark_start_x,x
    sta spark_x,x
    dex
    bpl @spark_start

    ; place everything once so the first DMA already shows it
    jsr move_ball
    jmp move_sparks

; The ball runs left and right between the frame sides and hops along a parabola.
move_ball:
    lda ball_x
    clc
    adc ball_dx
    sta ball_x
    cmp #BALL_LEFT
    beq @turn
    cmp #BALL_RIGHT
    bne @hop
@turn:
    lda #0
    sec
    sbc ball_dx
    sta ball_dx
@hop:
    ldx ball_phase
    inx
    cpx #BOUNCE_FRAMES
    bcc @same_bounce
    ldx #0
@same_bounce:
    stx ball_phase

    lda #BALL_FLOOR - 1         ; sprite Y is one less than the first line drawn
    sec
    sbc bounce_height,x
    sta OAM_BALL+0
    sta OAM_BALL+4
    clc
    adc #8
    sta OAM_BALL+8
    sta OAM_BALL+12
    lda ball_x
    sta OAM_BALL+3
    sta OAM_BALL+11
    clc
    adc #8
    sta OAM_BALL+7
    sta OAM_BALL+15
    rts

; Stars drift left at three speeds and wrap around; each twinkles at its own moment.
move_sparks:
    ldx #SPARK_COUNT - 1
@spark:
    lda frame_count
    and spark_pace,x            ; moves on frames where these bits of the count are clear
    bne @place
    dec spark_x,x
@place:
    txa
    asl a
    asl a
    tay                         ; Y: this star's sprite in the OAM page
    lda spark_y,x
    sta OAM_SPARKS+0,y
    txa
    asl a
    asl a
    asl a                       ; carry is clear: X is small
    adc frame_count
    and #$10
    beq @small
    lda #TILE_SPARK_BIG
    bne @tile
@small:
    lda #TILE_SPARK_SMALL
@tile:
    sta OAM_SPARKS+1,y
    lda #SPRITE_SPARK
    sta OAM_SPARKS+2,y
    lda spark_x,x
    sta OAM_SPARKS+3,y
    dex
    bpl @spark
    rts

; ---------------------------------------------------------------------------------------------
; Music: one row every FRAMES_PER_ROW frames. Pulse 1 carries the melody with a software
; volume envelope, the triangle the bass, the noise channel the drums.

FRAMES_PER_ROW   = 9
SONG_ROWS        = 64
PULSE_DUTY       = %10000000    ; 50 %
PULSE_ATTACK     = 12
PULSE_SUSTAIN    = 6
BASS_GATE        = 12           ; frames a bass note sounds
LENGTH_HALT_CONST= %00110000    ; pulse and noise: length counter halted, constant volume
TRIANGLE_ON      = %11111111    ; length halted, linear counter reloaded full every quarter frame
TRIANGLE_OFF     = %10000000    ; linear counter reloaded with 0: silent from the next quarter frame
SWEEP_OFF        = %00001000    ; negate set so the sweep's overflow check never mutes a note
OCTAVE           = 12

music_init:
    lda #%00001101              ; pulse 1, triangle, noise
    sta APU_STATUS
    lda #SWEEP_OFF
    sta SQ1_SWEEP
    lda #PULSE_DUTY | LENGTH_HALT_CONST
    sta SQ1_VOL
    lda #TRIANGLE_OFF
    sta TRI_LINEAR
    lda #LENGTH_HALT_CONST
    sta NOISE_VOL
    rts

music_tick:
    lda row_timer
    bne @shape
    jsr play_row
    lda #FRAMES_PER_ROW
    sta row_timer
@shape:
    dec row_timer
    jsr shape_pulse
    jsr shape_bass
    jmp shape_noise

play_row:
    ldx song_row
    jsr start_melody_note
    jsr start_bass_note
    jsr start_drum
    inx
    cpx #SONG_ROWS
    bcc @keep
    ldx #0
@keep:
    stx song_row
    rts

; X: song row (kept by all three)
start_melody_note:
    lda song_melody,x
    beq @done
    cmp #REST
    beq @rest
    tay
    lda note_period_lo-1,y      ; notes count from 1
    sta SQ1_LO
    lda note_period_hi-1,y      ; also loads the (halted) length counter
    sta SQ1_HI
    lda #PULSE_ATTACK
    sta pulse_volume
    rts
@rest:
    lda #0
    sta pulse_volume
@done:
    rts

start_bass_note:
    ldy song_bass,x
    beq @done
    lda #TRIANGLE_ON
    sta TRI_LINEAR
    ; the triangle sounds an octave below a pulse with the same timer
    lda note_period_lo-1+OCTAVE,y
    sta TRI_LO
    lda note_period_hi-1+OCTAVE,y
    sta TRI_HI
    lda #BASS_GATE
    sta bass_gate
@done:
    rts

start_drum:
    ldy song_drums,x
    beq @done
    lda drum_period-1,y
    sta NOISE_PERIOD
    lda #0
    sta NOISE_LENGTH            ; loads the length counter, which stays put while halted
    lda drum_volume-1,y
    sta noise_volume
    lda drum_decay-1,y
    sta noise_decay
@done:
    rts

; Falls from the attack volume to the sustain volume, one step a frame.
shape_pulse:
    lda pulse_volume
    ora #PULSE_DUTY | LENGTH_HALT_CONST
    sta SQ1_VOL
    lda pulse_volume
    cmp #PULSE_SUSTAIN + 1
    bcc @done
    dec pulse_volume
@done:
    rts

shape_bass:
    lda bass_gate
    beq @done
    dec bass_gate
    bne @done
    lda #TRIANGLE_OFF
    sta TRI_LINEAR
@done:
    rts

shape_noise:
    lda noise_volume
    ora #LENGTH_HALT_CONST
    sta NOISE_VOL
    lda noise_volume
    sec
    sbc noise_decay
    bcs @keep
    lda #0
@keep:
    sta noise_volume
    rts

; ---------------------------------------------------------------------------------------------
.segment "RODATA"

BACKDROP = $01                  ; dark blue night sky

palettes:
    .byte BACKDROP, $11, $21, $30   ; frame and stars: blue shade, sky-blue face, white light
    .byte BACKDROP, $28, $17, $38   ; title bricks: yellow face, brown edge, pale glint
    .byte BACKDROP, $16, $06, $26   ; underline: red, dark red, light red
    .byte BACKDROP, $11, $21, $30
    ; $3F10 mirrors $3F00, so every sprite palette starts with the backdrop too
    .byte BACKDROP, $16, $06, $30   ; ball: red, dark red, white glint
    .byte BACKDROP, $28, $38, $30   ; stars: yellow, pale yellow, white
    .byte BACKDROP, $16, $06, $30
    .byte BACKDROP, $28, $38, $30

; Height of the ball above the floor, a parabola over one bounce.
bounce_height:
.repeat BOUNCE_FRAMES, t
    .byte 4 * BOUNCE_HEIGHT * t * (BOUNCE_FRAMES - 1 - t) / ((BOUNCE_FRAMES - 1) * (BOUNCE_FRAMES - 1))
.endrepeat

; Star sprites: screen Y (less one, as OAM wants it), starting X, and pace mask
; (0: every frame, 1: every second, 3: every fourth).
spark_y:       .byte 19, 43, 65, 87, 149, 169, 191, 211
spark_start_x: .byte 200, 40, 150, 90, 230, 20, 120, 70
spark_pace:    .byte 0, 1, 3, 1, 0, 3, 1, 3

; --- Screen list entries ---

.macro list_header addr, control
    .assert (control & LIST_COUNT) >= 1, error, "list entry count out of range"
    .byte >(addr), <(addr), control
.endmacro

; `count` bytes that follow go along a nametable row.
.macro list_row row, column, count
    .assert count <= LIST_COUNT, error, "list entry count out of range"
    list_header NT_ADDR(row, column), count
.endmacro

.macro list_row_fill row, column, count, tile
    .assert count <= LIST_COUNT, error, "list entry count out of range"
    list_header NT_ADDR(row, column), LIST_REPEAT | count
    .byte tile
.endmacro

.macro list_column_fill row, column, count, tile
    .assert count <= LIST_COUNT, error, "list entry count out of range"
    list_header NT_ADDR(row, column), LIST_DOWN | LIST_REPEAT | count
    .byte tile
.endmacro

.macro list_tile row, column, tile
    list_row row, column, 1
    .byte tile
.endmacro

; The eight attribute bytes that follow cover tile rows 4 * attr_row to 4 * attr_row + 3.
.macro list_attributes attr_row
    list_header $23C0 + (attr_row) * 8, 8
.endmacro

; --- Title letters ---
; A glyph is 5 x 7 big pixels; each big pixel is a 4 x 4 brick, so one tile holds 2 x 2 of
; them and tiles $00-$0F are every combination (bit 3 top-left, 2 top-right, 1 bottom-left,
; 0 bottom-right). A letter takes 3 x 4 tiles: a blank column in front of its five columns
; and a blank row under its seven rows. A glyph row is a number with its leftmost column in
; bit 4, so bit 5 is the blank column.

.macro glyph_row letter, row, art
    .assert .strlen(art) = 5, error, "glyph rows are five columns wide"
    .ident(.sprintf("glyph_%d_%d", letter, row)) = ((.strat(art, 0) = '#') << 4) | ((.strat(art, 1) = '#') << 3) | ((.strat(art, 2) = '#') << 2) | ((.strat(art, 3) = '#') << 1) | (.strat(art, 4) = '#')
.endmacro

.macro glyph letter, r0, r1, r2, r3, r4, r5, r6
    glyph_row letter, 0, r0
    glyph_row letter, 1, r1
    glyph_row letter, 2, r2
    glyph_row letter, 3, r3
    glyph_row letter, 4, r4
    glyph_row letter, 5, r5
    glyph_row letter, 6, r6
    glyph_row letter, 7, "....."
.endmacro

; Tile of a letter at tile_row 0-3, tile_column 0-2: big-pixel columns 2 * tile_column and
; 2 * tile_column + 1 (glyph row bits 5 - 2 * tile_column and 4 - 2 * tile_column) of glyph
; rows 2 * tile_row and 2 * tile_row + 1.
.macro brick_tile_index letter, tile_row, tile_column
    top_pair    .set (.ident(.sprintf("glyph_%d_%d", letter, 2 * tile_row)) >> (4 - 2 * tile_column)) & 3
    bottom_pair .set (.ident(.sprintf("glyph_%d_%d", letter, 2 * tile_row + 1)) >> (4 - 2 * tile_column)) & 3
    .byte (top_pair << 2) | bottom_pair
.endmacro

.macro title_row tile_row
    list_row TITLE_ROW + tile_row, TITLE_COLUMN, 3 * .strlen(TITLE)
    .repeat .strlen(TITLE), i
        title_letter .set .strat(TITLE, i)
        .repeat 3, tile_column
            brick_tile_index title_letter, tile_row, tile_column
        .endrepeat
    .endrepeat
.endmacro

glyph 'T', "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."
glyph 'A', ".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"
glyph 'R', "####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"
glyph 'N', "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"
glyph 'O', ".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."
glyph 'W', "#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"
glyph 'I', ".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."
glyph 'C', ".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."
glyph 'K', "#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"

screen_list:
    ; a one-tile frame round the picture
    list_row_fill     0,  0, 32, TILE_BORDER
    list_row_fill    29,  0, 32, TILE_BORDER
    list_column_fill  1,  0, 28, TILE_BORDER
    list_column_fill  1, 31, 28, TILE_BORDER
    ; still stars, clear of the title rows
    list_tile  2, 22, TILE_STAR_CROSS
    list_tile  3,  6, TILE_STAR_DOT
    list_tile  5, 13, TILE_STAR_DOT
    list_tile  6, 27, TILE_STAR_DOT
    list_tile  8,  4, TILE_STAR_CROSS
    list_tile  9, 18, TILE_STAR_DOT
    list_tile 10,  9, TILE_STAR_DOT
    list_tile 20, 25, TILE_STAR_CROSS
    list_tile 21,  7, TILE_STAR_DOT
    list_tile 23, 15, TILE_STAR_DOT
    list_tile 24, 21, TILE_STAR_CROSS
    list_tile 25, 28, TILE_STAR_DOT
    list_tile 26,  3, TILE_STAR_DOT
    ; the title and a bar under it, centred
    title_row 0
    title_row 1
    title_row 2
    title_row 3
    list_row_fill BAR_ROW, 3, 26, TILE_BAR
    ; colours: palette 0 everywhere else; the title covers columns 2-28 of attribute row 3,
    ; the bar the top half of attribute row 4
    list_attributes TITLE_ROW / 4
    .byte ATTR(PAL_FRAME, PAL_TITLE, PAL_FRAME, PAL_TITLE)
    .res 6, ATTR(PAL_TITLE, PAL_TITLE, PAL_TITLE, PAL_TITLE)
    .byte ATTR(PAL_TITLE, PAL_FRAME, PAL_TITLE, PAL_FRAME)
    list_attributes BAR_ROW / 4
    .byte ATTR(PAL_FRAME, PAL_BAR, PAL_FRAME, PAL_FRAME)
    .res 6, ATTR(PAL_BAR, PAL_BAR, PAL_FRAME, PAL_FRAME)
    .byte ATTR(PAL_BAR, PAL_FRAME, PAL_FRAME, PAL_FRAME)
    .byte 0

; --- Notes ---
; Note numbers count up in semitones from C2 = 1; in the song tables 0 keeps what is playing.
.repeat 5, octave
    .ident(.sprintf("C%d",  octave + 2)) = octave * 12 + 1
    .ident(.sprintf("CS%d", octave + 2)) = octave * 12 + 2
    .ident(.sprintf("D%d",  octave + 2)) = octave * 12 + 3
    .ident(.sprintf("DS%d", octave + 2)) = octave * 12 + 4
    .ident(.sprintf("E%d",  octave + 2)) = octave * 12 + 5
    .ident(.sprintf("F%d",  octave + 2)) = octave * 12 + 6
    .ident(.sprintf("FS%d", octave + 2)) = octave * 12 + 7
    .ident(.sprintf("G%d",  octave + 2)) = octave * 12 + 8
    .ident(.sprintf("GS%d", octave + 2)) = octave * 12 + 9
    .ident(.sprintf("A%d",  octave + 2)) = octave * 12 + 10
    .ident(.sprintf("AS%d", octave + 2)) = octave * 12 + 11
    .ident(.sprintf("B%d",  octave + 2)) = octave * 12 + 12
.endrepeat
HOLD = 0
REST = $FF

; Pulse timer values for C2..B6 on an NTSC console: 1789773 / (16 * frequency) - 1.
.define NOTE_PERIODS 1709, 1613, 1523, 1437, 1356, 1280, 1208, 1140, 1076, 1016,  959,  905, \
                      854,  806,  761,  718,  678,  640,  604,  570,  538,  507,  479,  452, \
                      427,  403,  380,  359,  338,  319,  301,  284,  268,  253,  239,  225, \
                      213,  201,  189,  179,  169,  159,  150,  142,  134,  126,  119,  112, \
                      106,  100,   94,   89,   84,   79,   75,   70,   66,   63,   59,   56
note_period_lo: .lobytes NOTE_PERIODS
note_period_hi: .hibytes NOTE_PERIODS

; Drums on the noise channel: period index, starting volume, volume lost per frame.
KICK  = 1
SNARE = 2
HAT   = 3
drum_period: .byte $0C, $06, $02
drum_volume: .byte 15, 12, 6
drum_decay:  .byte 3, 2, 2

; --- Song: eight bars of eight rows over C, Am, F, G twice ---

song_melody:
    .byte C5,   E5,   G5,   E5,   C6,   HOLD, G5,   HOLD
    .byte A5,   HOLD, E5,   HOLD, C5,   E5,   A5,   HOLD
    .byte F5,   A5,   C6,   A5,   F5,   HOLD, A5,   G5
    .byte G5,   HOLD, B5,   HOLD, D6,   HOLD, B5,   HOLD
    .byte E5,   G5,   C6,   G5,   E5,   HOLD, C5,   HOLD
    .byte E5,   HOLD, A5,   HOLD, C6,   HOLD, A5,   E5
    .byte F5,   HOLD, A5,   C6,   A5,   HOLD, F5,   D5
    .byte D5,   HOLD, G5,   B5,   C6,   HOLD, REST, HOLD

; Bass notes as heard (the triangle plays them from the pulse table an octave up).
song_bass:
    .byte C3,   HOLD, C4,   HOLD, C3,   HOLD, G3,   HOLD
    .byte A2,   HOLD, A3,   HOLD, A2,   HOLD, E3,   HOLD
    .byte F2,   HOLD, F3,   HOLD, F2,   HOLD, C3,   HOLD
    .byte G2,   HOLD, G3,   HOLD, G2,   HOLD, D3,   HOLD
    .byte C3,   HOLD, C4,   HOLD, C3,   HOLD, G3,   HOLD
    .byte A2,   HOLD, A3,   HOLD, A2,   HOLD, E3,   HOLD
    .byte F2,   HOLD, F3,   HOLD, F2,   HOLD, C3,   HOLD
    .byte G2,   HOLD, G3,   HOLD, G2,   HOLD, B2,   HOLD

song_drums:
.repeat 7
    .byte KICK, HAT,  SNARE, HAT, KICK, HAT,   SNARE, HAT
.endrepeat
    .byte KICK, HAT,  SNARE, HAT, KICK, SNARE, SNARE, SNARE

.assert * - song_melody = 3 * SONG_ROWS, error, "song tables must each hold SONG_ROWS rows"

; ---------------------------------------------------------------------------------------------
.segment "VECTORS"
    .addr nmi, reset, irq

; ---------------------------------------------------------------------------------------------
; Tile graphics. Pictures are strings of pixels: '.' is colour 0, '1'-'3' colours 1-3.

; One bit plane of the eight pixels of `art` that start at column `first`.
.macro plane_byte art, first, plane
    plane_bits .set 0
    .repeat 8, column
        pixel .set (.strat(art, first + column) = '1') | ((.strat(art, first + column) = '2') << 1) | ((.strat(art, first + column) = '3') * 3)
        plane_bits .set plane_bits | (((pixel >> plane) & 1) << (7 - column))
    .endrepeat
    .byte plane_bits
.endmacro

; One tile from eight rows of pixels starting at column `first`.
.macro tile_at first, r0, r1, r2, r3, r4, r5, r6, r7
    .repeat 2, plane
        plane_byte r0, first, plane
        plane_byte r1, first, plane
        plane_byte r2, first, plane
        plane_byte r3, first, plane
        plane_byte r4, first, plane
        plane_byte r5, first, plane
        plane_byte r6, first, plane
        plane_byte r7, first, plane
    .endrepeat
.endmacro

.macro tile r0, r1, r2, r3, r4, r5, r6, r7
    .assert .strlen(r0) = 8 && .strlen(r1) = 8 && .strlen(r2) = 8 && .strlen(r3) = 8 && .strlen(r4) = 8 && .strlen(r5) = 8 && .strlen(r6) = 8 && .strlen(r7) = 8, error, "tile rows are eight pixels wide"
    tile_at 0, r0, r1, r2, r3, r4, r5, r6, r7
.endmacro

; A 16 x 16 picture as four tiles: top-left, top-right, bottom-left, bottom-right.
.macro big_tile r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15
    .assert .strlen(r0) = 16 && .strlen(r7) = 16 && .strlen(r8) = 16 && .strlen(r15) = 16, error, "big tile rows are sixteen pixels wide"
    tile_at 0, r0, r1, r2, r3, r4, r5, r6, r7
    tile_at 8, r0, r1, r2, r3, r4, r5, r6, r7
    tile_at 0, r8, r9, r10, r11, r12, r13, r14, r15
    tile_at 8, r8, r9, r10, r11, r12, r13, r14, r15
.endmacro

; One 4 x 4 brick of the title, a nibble per row (top row in the high nibble) and plane:
;   3 1 1 2     glint top-left, face, darker edge right and bottom
;   1 1 1 2
;   1 1 1 2
;   2 2 2 2
BRICK_PLANE0 = %1110111011100000
BRICK_PLANE1 = %1001000100011111

; Tile `mask` of the brick set: bits 3 and 2 of the mask are the bricks of the top half
; (left, right), bits 1 and 0 those of the bottom half.
.macro brick_tile mask
    .repeat 2, plane
        .repeat 8, row
            brick_row  .set (((BRICK_PLANE0 * (1 - plane)) | (BRICK_PLANE1 * plane)) >> (12 - 4 * (row & 3))) & $0F
            brick_pair .set (mask >> (2 - 2 * (row / 4))) & 3
            .byte ((brick_row << 4) * (brick_pair >> 1)) | (brick_row * (brick_pair & 1))
        .endrepeat
    .endrepeat
.endmacro

.segment "CHARS"
chr_start:

; $00-$0F: title bricks
.repeat 16, mask
    brick_tile mask
.endrepeat

.assert * - chr_start = TILE_BORDER * 16, error, "border tile out of place"
    tile "33333331", \
         "32222211", \
         "32222211", \
         "32222211", \
         "32222211", \
         "32222211", \
         "31111111", \
         "11111111"
    ; TILE_STAR_DOT
    tile "........", \
         "........", \
         "...3....", \
         "..323...", \
         "...3....", \
         "........", \
         "........", \
         "........"
    ; TILE_STAR_CROSS
    tile "...2....", \
         "...3....", \
         "...3....", \
         "2333332.", \
         "...3....", \
         "...3....", \
         "...2....", \
         "........"
    ; TILE_BAR
    tile "........", \
         "........", \
         "33333333", \
         "11111111", \
         "11111111", \
         "22222222", \
         "........", \
         "........"

.res TILE_BALL * 16 - (* - chr_start), 0
    big_tile ".....111111.....", \
             "...1111111111...", \
             "..111111111112..", \
             ".11133111111112.", \
             ".11333111111112.", \
             "1113311111111112", \
             "1111111111111112", \
             "1111111111111122", \
             "1111111111111122", \
             "1111111111111122", \
             "1111111111111222", \
             ".11111111111222.", \
             ".11111111112222.", \
             "..111111122222..", \
             "...2222222222...", \
             ".....222222....."
    ; TILE_SPARK_BIG
    tile "...1....", \
         "...2....", \
         "..121...", \
         "1223221.", \
         "..121...", \
         "...2....", \
         "...1....", \
         "........"
    ; TILE_SPARK_SMALL
    tile "........", \
         "........", \
         "...1....", \
         "..131...", \
         "...1....", \
         "........", \
         "........", \
         "........"
