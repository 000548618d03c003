local size <const> = 200

local function multiply(a, b, product)
    for i = 1, size do
        for j = 1, size do
            local sum = 0.0
            for k = 1, size do
                sum = sum + a[i][k] * b[k][j]
            end
            product[i][j] = sum
        end
    end
end

local a, b, c = {}, {}, {}
for i = 1, size do
    a[i], b[i], c[i] = {}, {}, {}
    for j = 1, size do
        a[i][j] = (i + j) / 256
        b[i][j] = (i - j) / 256
    end
end
multiply(a, b, c)
multiply(c, a, b)
print(string.format("%.3f", b[17][42]))
