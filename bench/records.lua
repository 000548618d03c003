local function advance(b)
    b.x = b.x + b.dx
    b.y = b.y + b.dy
    if b.x < 0 or b.x > 100 then b.dx = -b.dx; b.bounces = b.bounces + 1 end
    if b.y < 0 or b.y > 100 then b.dy = -b.dy; b.bounces = b.bounces + 1 end
end

local balls = {}
for i = 1, 1000 do
    balls[i] = {x = i % 100 + 0.0, y = i % 37 + 0.0, dx = (i % 7 + 1) / 4, dy = (i % 11 + 1) / 8, bounces = 0}
end
for _ = 1, 3000 do
    for i = 1, 1000 do
        advance(balls[i])
    end
end
local total = 0
for i = 1, 1000 do
    total = total + balls[i].bounces
end
print(total)
